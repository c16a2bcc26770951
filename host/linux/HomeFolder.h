#pragma once

// Where a run without HOME keeps its files: a service manager or `env -i` may start the
// program without it, and the toolkit would then put the data folder at the file-system root.
// Like a login, take the home from the user database. Call first in main(), before any thread.
void fillInHomeFromUserDatabase();
