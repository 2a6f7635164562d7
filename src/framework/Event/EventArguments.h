#pragma once
/// EventArguments: what an event callback receives, the publisher's objects plus where they
/// came from. Publication builds a new one for every callback, so no two callbacks share one.

#include <any>
#include <string>
#include <utility>
#include <vector>

#include "framework/Event/Arguments.h"

namespace OFramework::Event {

class EventArguments : public Arguments {
public:
    EventArguments() = default;
    EventArguments(std::string dispatcher, std::string key, std::vector<std::any> objects)
        : Arguments(std::move(objects)),
          dispatcherName(std::move(dispatcher)),
          eventKey(std::move(key)) {}

    std::string dispatcherName;
    std::string eventKey;
};

}  // namespace OFramework::Event
