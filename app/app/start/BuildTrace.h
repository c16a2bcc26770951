#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// The order in which the composition built and tore down its services: "+name" when one is
// built, "-name" right before it goes. Copies share one record, so it can be read after the
// composition is gone.
class BuildTrace {
public:
    void built(const char* name) { m_events->append(QStringLiteral("+") + QLatin1String(name)); }
    void tornDown(const char* name) { m_events->append(QStringLiteral("-") + QLatin1String(name)); }
    const QStringList& events() const { return *m_events; }

private:
    std::shared_ptr<QStringList> m_events = std::make_shared<QStringList>();
};

// A service the composition owns: never null, and entered in the trace when it is made and
// before it goes. Declared in building order, C++ tears them down in reverse.
template <typename T>
class Owned {
public:
    Owned(BuildTrace& trace, const char* name, std::unique_ptr<T> made)
        : m_trace(trace), m_name(name), m_made(std::move(made))
    {
        m_trace.built(m_name);
    }
    ~Owned() { m_trace.tornDown(m_name); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    T& operator*() const { return *m_made; }
    T* operator->() const { return m_made.get(); }

private:
    BuildTrace& m_trace;
    const char* m_name;
    std::unique_ptr<T> m_made;
};
