#pragma once

#include <QString>

// Takes personal data out of an error text before it is kept or sent: home folders (from HOME
// and USERPROFILE, and any /home/<name> or C:\Users\<name>), e-mail addresses, bearer tokens,
// long hexadecimal runs and the queries of web addresses.
class PersonalDataScrubber {
public:
    static QString scrub(const QString& text);
};
