#pragma once

#include <QString>
#include <optional>

#include "services/engine/MediaItem.h"

// One entry of the player's playlist: a local file or a web address, tagged with its media item.
// Only absolute local paths and http/https addresses can be made into a source.
class AudioSource {
public:
    enum class Kind { file, url };

    // None when the path is not absolute.
    static std::optional<AudioSource> file(const QString& path, MediaItem tag);
    // None unless the address is http or https with a host.
    static std::optional<AudioSource> url(const QString& address, MediaItem tag);

    Kind kind() const { return m_kind; }
    // The absolute path, or the address in its encoded form.
    const QString& location() const { return m_location; }
    const MediaItem& tag() const { return m_tag; }

private:
    AudioSource(Kind kind, QString location, MediaItem tag)
        : m_kind(kind), m_location(std::move(location)), m_tag(std::move(tag))
    {}

    Kind m_kind;
    QString m_location;
    MediaItem m_tag;
};
