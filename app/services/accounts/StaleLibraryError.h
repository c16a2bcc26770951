#pragma once

#include "services/accounts/AccountException.h"
#include "services/accounts/AccountResults.h"

// A library push on a stale base revision (the service's 409), with the library the service
// holds now read from its answer.
class StaleLibraryError : public AccountException {
public:
    StaleLibraryError(const AccountException& answer, LibraryRead held)
        : AccountException(answer), current(std::move(held))
    {}

    LibraryRead current;
};
