#pragma once

#include <QString>

// Makes one file name out of outside text (remote titles, server ids, server paths) that is
// safe to create on every platform: no separators, no control characters, no leading dots or
// blanks, no trailing dots, no reserved device names, at most maxBytes UTF-8 bytes.
class SafeFileName {
public:
    enum class Charset {
        Strict,  // only A-Z, a-z, 0-9, "_" and "-" survive; everything else becomes "_"
        Windows, // the characters Windows forbids in names (\ / : * ? " < > |) become "_"
    };

    static constexpr int maxBytes = 200;

    // The cleaned name; empty when nothing usable is left (the caller chooses a fallback).
    static QString make(const QString& text, Charset charset);

    // folder joined with name, refused (std::runtime_error) unless it lies directly in folder.
    static QString inFolder(const QString& folder, const QString& name);

    // True for CON, PRN, AUX, NUL, COM0-9 and LPT0-9, with or without an extension.
    static bool isReservedDeviceName(const QString& name);
};
