/*
 * Derives short class names from run-time types and finds the storage and logger behind the base
 * classes. A service found in the container is written into the caller's field, so later calls
 * skip the lookup.
 */
#include "common/TessikBase.h"

#include <typeindex>

#include "common/IocContainer.h"
#include "platform/DiContainer.h"

namespace Tessik::Common {

std::string ShortTypeName(const std::type_info& type) {
    std::string full = Engine::DemangledTypeName(std::type_index(type));
    // Drop template argument lists, then keep what follows the last scope separator.
    std::string plain;
    plain.reserve(full.size());
    // Tracks the nesting depth of template arguments. For "A::Box<B::C>" only "A::Box" is kept,
    // giving "Box"; otherwise the last "::" would be the one inside the brackets.
    int angle = 0;
    for (char c : full) {
        if (c == '<') {
            ++angle;
        } else if (c == '>') {
            // An unmatched '>' must not push the depth below zero, or all later characters would
            // be dropped.
            if (angle > 0) --angle;
        } else if (angle == 0) {
            plain += c;
        }
    }
    auto pos = plain.rfind("::");
    return pos == std::string::npos ? plain : plain.substr(pos + 2);
}

namespace detail {

std::shared_ptr<ILocalStorage> LocalStorageOf(std::shared_ptr<ILocalStorage>& field) {
    if (field) return field;
    if (auto resolved = IocContainer::Resolve<ILocalStorage>()) {
        field = resolved;
        return field;
    }
    return EmptyLocalStorage::Instance();
}

std::shared_ptr<ILogger> LoggerOf(std::shared_ptr<ILogger>& field, const std::string& tag) {
    if (field) return field;
    if (auto resolved = IocContainer::Resolve<ILogger>()) {
        field = resolved;
        if (auto tagged = std::dynamic_pointer_cast<LoggerAbstract>(field)) tagged->SetTag(tag);
        return field;
    }
    return EmptyLogger::Instance();
}

}  // namespace detail

}  // namespace Tessik::Common
