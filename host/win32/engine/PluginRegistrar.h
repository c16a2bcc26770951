#pragma once

#include <string>

namespace tavix::engine {

// What a plug-in library receives from the engine when it registers: its name, under which the
// engine knows it.
class PluginRegistrar {
public:
    explicit PluginRegistrar(std::string name) : m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }
    bool registered() const { return m_registered; }
    void markRegistered() { m_registered = true; }

private:
    std::string m_name;
    bool m_registered = false;
};

} // namespace tavix::engine
