#pragma once

#include <QByteArray>

// Whether JPEG bytes hold the whole picture: the segments and scans follow each other up to
// the end-of-image marker. Qt's decoder only warns about a cut or damaged stream and fills the
// rest with grey, so a picture that ends early has to be found here.
class JpegScan {
public:
    static bool isJpeg(const QByteArray& bytes);
    static bool isComplete(const QByteArray& bytes);
};
