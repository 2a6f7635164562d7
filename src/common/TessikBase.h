#pragma once
/// Base objects of the libraries: `TessikBase` for plain objects, `TessikComponentBase` for scene
/// components. Both take their logger and local storage from the service container on first
/// use and stand in do-nothing ones while the container has none:
///
/// - LocalStorage(): the stored storage; else the container's ILocalStorage, stored; else the
///   shared EmptyLocalStorage, not stored, so a registration made later is still picked up.
/// - Logger(): the stored logger; else the container's ILogger, stored and, when it is a
///   LoggerAbstract, tagged with ClassName(); else the shared EmptyLogger, not stored. The
///   logger is registered as transient, so every object gets its own, carrying its own tag.
///
/// ClassName() is the short name of the object's dynamic class, read from the run-time type
/// ("LogEventReporter" for Tessik::App::LogEvents::LogEventReporter; template arguments
/// dropped). A class may override it to choose another tag. Ask for the logger after
/// construction: inside a base class's constructor the object's class is still that base.
///
/// Main thread only.

#include <memory>
#include <string>
#include <typeinfo>

#include "common/LocalStorage.h"
#include "common/Logging.h"
#include "platform/Component.h"

namespace Tessik::Common {

/// The short name of a type: no namespaces, no enclosing classes or functions, no template
/// arguments.
std::string ShortTypeName(const std::type_info& type);

namespace detail {
std::shared_ptr<ILocalStorage> LocalStorageOf(std::shared_ptr<ILocalStorage>& field);
std::shared_ptr<ILogger> LoggerOf(std::shared_ptr<ILogger>& field, const std::string& tag);
}  // namespace detail

class TessikBase {
public:
    virtual ~TessikBase() = default;

    std::shared_ptr<ILocalStorage> LocalStorage() { return detail::LocalStorageOf(localStorage); }
    std::shared_ptr<ILogger> Logger() {
        return logger ? logger : detail::LoggerOf(logger, ClassName());
    }

    /// The tag of this object's logger.
    virtual std::string ClassName() const { return ShortTypeName(typeid(*this)); }

protected:
    std::shared_ptr<ILocalStorage> localStorage;
    std::shared_ptr<ILogger> logger;
};

class TessikComponentBase : public Engine::Component {
public:
    std::shared_ptr<ILocalStorage> LocalStorage() { return detail::LocalStorageOf(localStorage); }
    std::shared_ptr<ILogger> Logger() {
        return logger ? logger : detail::LoggerOf(logger, ClassName());
    }

    /// The tag of this component's logger.
    virtual std::string ClassName() const { return ShortTypeName(typeid(*this)); }

protected:
    std::shared_ptr<ILocalStorage> localStorage;
    std::shared_ptr<ILogger> logger;
};

}  // namespace Tessik::Common
