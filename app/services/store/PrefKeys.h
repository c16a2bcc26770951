#pragma once

// Every preference key, with its default beside it, one header per area.
#include "services/store/keys/AccountKeys.h"
#include "services/store/keys/AppKeys.h"
#include "services/store/keys/DesktopKeys.h"
#include "services/store/keys/LanguageKeys.h"
#include "services/store/keys/LibraryKeys.h"
#include "services/store/keys/PlaybackKeys.h"
#include "services/store/keys/ProfileKeys.h"
#include "services/store/keys/SearchKeys.h"
#include "services/store/keys/ServerKeys.h"
#include "services/store/keys/ThemeKeys.h"
