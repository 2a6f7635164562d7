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
    static T* Instance() { return instance_; }

    ~ManagerBase() override {
        if (instance_ == static_cast<T*>(this)) instance_ = nullptr;
    }

    /// T::TypeName, the name the manager registry knows it by.
    std::string ToString() const override { return std::string(T::TypeName); }

protected:
    ManagerBase() { instance_ = static_cast<T*>(this); }

private:
    static inline T* instance_ = nullptr;
};

}  // namespace OFramework
