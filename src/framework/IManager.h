#pragma once
/// The manager contract: a process-wide singleton created by name from the framework settings
/// and initialised once, after every manager has been created.

#include <string>

namespace OFramework {

class IManager {
public:
    virtual ~IManager() = default;
    virtual void Initialize() = 0;
    /// The manager's full dotted type name ("OFramework.Event.EventManager").
    virtual std::string ToString() const = 0;
};

}  // namespace OFramework
