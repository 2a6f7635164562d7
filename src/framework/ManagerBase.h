#pragma once
/// ManagerBase<T>: base of every manager class T. Constructing a T makes it T::Instance();
/// a second T replaces the first. The facade owns managers; Instance() reads null once the
/// instance it points at is gone.

#include <string>

#include "framework/IManager.h"

namespace OFramework {

template <class T>
class ManagerBase : public IManager {
public:
    static T* Instance() { return static_cast<T*>(instance_); }

    ~ManagerBase() override {
        if (instance_ == this) instance_ = nullptr;
    }

    /// T::TypeName, the name the manager registry knows it by.
    std::string ToString() const override { return std::string(T::TypeName); }

protected:
    // Stored as the base: during construction and destruction the object is not yet (or no
    // longer) a T, so casting there would be undefined.
    ManagerBase() { instance_ = this; }

private:
    static inline ManagerBase* instance_ = nullptr;
};

}  // namespace OFramework
