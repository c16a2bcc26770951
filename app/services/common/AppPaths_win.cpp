#include "services/common/AppPaths.h"

QString AppPaths::userHome()
{
    return homeOnWindows(qEnvironmentVariable("USERPROFILE"));
}
