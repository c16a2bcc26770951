#pragma once

#include <QString>
#include <optional>

// The tools folder of the external song downloader: "spotdl" beside the running program. Its
// ffmpeg also measures loudness. (The downloader itself builds on this.)
class SpotdlRunner {
public:
    // The tools folder: the program's folder + "spotdl", unless replaced (tests).
    static QString toolsFolder();
    static void setToolsFolder(const std::optional<QString>& folder);
    // The path of a tool inside the tools folder; ".exe" is added on Windows only. No file test.
    static QString tool(const QString& name);
    static QString ffmpegPath() { return tool(QStringLiteral("ffmpeg")); }
    // True when the spotDL program file exists now.
    static bool available();

private:
    // The tool's file name on this platform.
    static QString executableName(const QString& name);
};
