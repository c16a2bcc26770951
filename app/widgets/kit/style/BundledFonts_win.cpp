#include "widgets/kit/style/BundledFonts.h"

#include <QDir>

#include "services/common/AppPaths.h"

void BundledFonts::load()
{
    // Once per process: the application's fonts outlive a session of the app.
    static const bool loaded = [] {
        loadFolder(QDir(AppPaths::dataDir()).filePath(QStringLiteral("fonts")));
        return true;
    }();
    (void)loaded;
}
