#include "framework/Data/DataFields.h"

#include "framework/PDebug.h"

namespace OFramework {

void DataFields::Reject(const std::string& path, const std::string& kind) {
    ++*_rejected;
    PDebug::LogWarning("Save {0}: field \"{1}\" is not a valid {2}; it keeps its value",
                       _recordName, path, kind);
}

}  // namespace OFramework
