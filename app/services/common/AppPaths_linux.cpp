#include "services/common/AppPaths.h"

#include <QDir>

QString AppPaths::userHome()
{
    return homeElsewhere(qEnvironmentVariable("USERPROFILE"), qEnvironmentVariable("HOME"), QDir::homePath());
}
