#pragma once

#include <memory>
#include <utility>

#include "services/store/PreferencesStore.h"
#include "services/store/SettingKey.h"
#include "services/store/SettingNotifier.h"

// The value of one setting as its owner shows it, kept in the store. It shows the stored value
// (or the key's default) from the moment it is made, so no owner can forget to read it; every
// change of it is told by changed(). A write is stored first and
// shown only once the store took it; a write the store refuses leaves the value as it was and
// is told all the same, so a control that already shows the asked value goes back, and the
// error goes on to the caller. An owner that shows a change before storing it (a look that
// follows a slider, a write put off until the moves stop) shows it, then saves it.
template <typename T>
class StoredSetting {
public:
    StoredSetting(PreferencesStore& store, SettingKey<T> key)
        : m_store(&store), m_key(std::move(key)), m_value(m_store->get(m_key)),
          m_notifier(std::make_unique<SettingNotifier>())
    {}

    const T& value() const { return m_value; }
    const SettingKey<T>& key() const { return m_key; }
    // Emits changed() after the value changed, and after a refused write.
    SettingNotifier& notifier() const { return *m_notifier; }

    // The value held without storing it: one the owner was told.
    void show(const T& value)
    {
        const T next = m_key.constrain(value);
        if (next == m_value)
            return;
        m_value = next;
        Q_EMIT m_notifier->changed();
    }
    // Shows the stored value again, or the default while none is stored.
    void load() { show(m_store->get(m_key)); }
    // Stores the value shown. Throws PreferencesError when the store refuses; what to show then
    // is the owner's choice.
    void save() const { m_store->set(m_key, m_value); }
    // Throws PreferencesError when the store refuses.
    void write(const T& value)
    {
        try {
            m_store->set(m_key, value);
        } catch (const PreferencesError&) {
            Q_EMIT m_notifier->changed();
            throw;
        }
        show(value);
    }

private:
    PreferencesStore* m_store;
    SettingKey<T> m_key;
    T m_value;
    // Apart, so the setting can move with its owner's members.
    std::unique_ptr<SettingNotifier> m_notifier;
};
