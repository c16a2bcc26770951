#pragma once

#include <string>
#include <vector>

namespace tavix::engine {

// What the engine is started from. The paths are relative; the engine resolves them against
// the program's own folder, never the working folder.
struct EngineProject {
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring libraryPath;
    std::string entrypoint; // empty: the library's default entry
    std::vector<std::string> entryArguments;

    // The layout of the "data" folder beside the program.
    static EngineProject forDataFolder(const std::wstring& folder, std::vector<std::string> arguments)
    {
        EngineProject project;
        project.assetsPath = folder + L"\\assets";
        project.icuDataPath = folder + L"\\icudtl.dat";
        project.libraryPath = folder + L"\\app.dll";
        project.entryArguments = std::move(arguments);
        return project;
    }
};

} // namespace tavix::engine
