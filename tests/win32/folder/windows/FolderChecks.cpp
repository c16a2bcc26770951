// Run under wine against the Windows folder's DLLs (data\ on the search path), one check per
// argument; prints what failed and exits non-zero then.
//   equalizer FILE   the shipped libmpv plays FILE through the equalizer's filter text
//   translations     Qt's texts load from the folder's translations\ for the app's languages,
//                    and Qt's file dialog shows its buttons in Arabic
//   emoji FONTS      with the folder's faces (FONTS) and the app's platform, the interface's
//                    faces are the ones drawn, and a title with emoji is laid out, elided and
//                    drawn at 96 and 144 DPI with its emoji's pixels
#include <windows.h>

#include <mpv/client.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/platform/WindowsTextEngine.h"
#include "app/root/QtTranslations.h"
#include "services/engine/MpvFilter.h"
#include "widgets/kit/style/BundledFonts.h"
#include "widgets/kit/style/Fonts.h"

namespace {

int failures = 0;

void fail(const std::string& what)
{
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++failures;
}

// Waits for an event of the given kind, noting every error libmpv logs on the way; false when
// the file ends first (or on shutdown).
bool waitFor(mpv_handle* mpv, mpv_event_id wanted, std::string& errors, mpv_end_file_reason* endReason = nullptr)
{
    for (;;) {
        mpv_event* event = mpv_wait_event(mpv, 30);
        if (event->event_id == MPV_EVENT_NONE) {
            errors += "no event from libmpv for 30 s\n";
            return false;
        }
        if (event->event_id == MPV_EVENT_LOG_MESSAGE) {
            auto* message = static_cast<mpv_event_log_message*>(event->data);
            errors += std::string("[") + message->prefix + "] " + message->text;
            continue;
        }
        if (event->event_id == MPV_EVENT_END_FILE && endReason)
            *endReason = static_cast<mpv_event_end_file*>(event->data)->reason;
        if (event->event_id == wanted)
            return true;
        if (event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_SHUTDOWN)
            return false;
    }
}

void checkEqualizer(const char* file)
{
    // Boosts and cuts in several bands, as the equalizer's sheet gives them.
    const QString text = mpvFilter(true, {6.0, 4.5, 0.0, -3.0, 0.0, 2.0, 0.0, -6.0, 3.0, 1.5});
    const QByteArray filter = text.toUtf8();
    mpv_handle* mpv = mpv_create();
    mpv_set_option_string(mpv, "ao", "null");
    mpv_set_option_string(mpv, "ao-null-untimed", "yes");
    mpv_set_option_string(mpv, "vid", "no");
    mpv_set_option_string(mpv, "pause", "yes");
    if (mpv_initialize(mpv) < 0) {
        fail("libmpv did not start");
        return;
    }
    mpv_request_log_messages(mpv, "error");
    std::string errors;
    const char* load[] = {"loadfile", file, nullptr};
    mpv_command(mpv, load);
    if (!waitFor(mpv, MPV_EVENT_PLAYBACK_RESTART, errors))
        fail("the tone did not load: " + errors);
    const int set = mpv_set_property_string(mpv, "af", filter.constData());
    if (set < 0)
        fail("libmpv refused the filter text " + filter.toStdString() + ": " + mpv_error_string(set) + "\n" + errors);
    mpv_set_property_string(mpv, "pause", "no");
    mpv_end_file_reason reason = MPV_END_FILE_REASON_ERROR;
    if (!waitFor(mpv, MPV_EVENT_END_FILE, errors, &reason) || reason != MPV_END_FILE_REASON_EOF)
        fail("the tone did not play to its end through the filter: " + errors);
    char* after = mpv_get_property_string(mpv, "af");
    if (!after || std::strstr(after, "equalizer") == nullptr)
        fail(std::string("the filter was dropped while playing; af is now '") + (after ? after : "") + "'");
    mpv_free(after);
    if (!errors.empty())
        fail("libmpv logged errors: " + errors);
    mpv_terminate_destroy(mpv);
}

void checkTranslations(int& argc, char** argv)
{
    QApplication app(argc, argv);
    // The app's languages where Qt has its texts (all but Hindi).
    for (const char* code : {"ar", "de", "en", "es", "fr", "ja", "pt", "ru", "tr", "zh"}) {
        QTranslator translator;
        if (!loadQtTranslations(translator, QString::fromLatin1(code)))
            fail(std::string("Qt's texts in ") + code + " are not in the folder");
    }
    QTranslator arabic;
    if (!loadQtTranslations(arabic, QStringLiteral("ar")))
        return;
    QApplication::installTranslator(&arabic);
    QFileDialog dialog(nullptr, QString(), QString());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* box = dialog.findChild<QDialogButtonBox*>();
    const QPushButton* cancel = box ? box->button(QDialogButtonBox::Cancel) : nullptr;
    const QPushButton* open = box ? box->button(QDialogButtonBox::Open) : nullptr;
    if (!cancel || !open) {
        fail("Qt's file dialog has no Open and Cancel buttons");
        return;
    }
    if (cancel->text() != QStringLiteral("ألغِ"))
        fail("the file dialog's Cancel reads '" + cancel->text().toStdString() + "'");
    if (open->text().contains(QLatin1String("Open")) || open->text().isEmpty())
        fail("the file dialog's Open reads '" + open->text().toStdString() + "'");
}

// The faces GDI calls not TrueType whose cmap table it still hands out and whose outline metrics
// it refuses. Windows hands font tables out for TrueType faces only; wine answers so for the
// colour-bitmap emoji face of its system. Qt's GDI engine takes a face with a cmap for TrueType
// and reads the outline metrics it was refused: a fault.
QStringList facesGdiHalfAnswers()
{
    QStringList faces;
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(
        dc, &all,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            reinterpret_cast<QStringList*>(found)->append(QString::fromWCharArray(font->lfFaceName));
            return 1;
        },
        reinterpret_cast<LPARAM>(&faces), 0);
    faces.removeDuplicates();
    QStringList half;
    for (const QString& face : std::as_const(faces)) {
        LOGFONTW wanted{};
        wanted.lfHeight = -14;
        wanted.lfCharSet = DEFAULT_CHARSET;
        face.left(LF_FACESIZE - 1).toWCharArray(wanted.lfFaceName);
        HFONT font = CreateFontIndirectW(&wanted);
        HGDIOBJ before = SelectObject(dc, font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        const bool trueType = metrics.tmPitchAndFamily & TMPF_TRUETYPE;
        const bool cmap = GetFontData(dc, 0x70616d63 /* "cmap" */, 0, nullptr, 0) != GDI_ERROR;
        if (!trueType && cmap && GetOutlineTextMetricsW(dc, 0, nullptr) == 0)
            half.append(face);
        SelectObject(dc, before);
        DeleteObject(font);
    }
    DeleteDC(dc);
    return half;
}

// How many pixels of the columns [from, to) of the picture are lit.
int litPixels(const QImage& picture, int from, int to)
{
    int lit = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = std::max(0, from); x < std::min(to, picture.width()); ++x)
            lit += qGray(picture.pixel(x, y)) > 60;
    }
    return lit;
}

void checkEmoji(int argc, char** argv, const char* fonts)
{
    const QStringList half = facesGdiHalfAnswers();
    if (!half.isEmpty())
        std::fprintf(stderr,
            "GDI hands out the cmap of faces it calls not TrueType and refuses their outline metrics: %s\n",
            half.join(QStringLiteral(", ")).toUtf8().constData());
    // The app's own platform choice, as its toolkit makes it.
    std::vector<char*> arguments(argv, argv + argc);
    char platform[] = "-platform";
    std::string choice = windowsTextPlatform;
    arguments.insert(arguments.begin() + 1, {platform, choice.data()});
    int count = int(arguments.size());
    QApplication app(count, arguments.data());
    BundledFonts::loadFolder(QString::fromLocal8Bit(fonts));
    // The faces the interface names are the ones drawn: buttons in Noto Sans, logs monospace.
    const QFontInfo button(Fonts::text(14, 600));
    if (button.family() != Fonts::family || !button.bold())
        fail("a button's face is " + button.family().toStdString() + (button.bold() ? " bold" : ""));
    const QFontInfo log(Fonts::mono(12));
    if (log.family() != Fonts::monoFamily || !log.fixedPitch())
        fail("the log's face is " + log.family().toStdString() + (log.fixedPitch() ? "" : ", not monospace"));
    const QString note = QString::fromUtf8("\U0001F3B5");
    const QString party = QString::fromUtf8("\U0001F389");
    const QString title = note + QStringLiteral(" Party ") + party;
    for (const double ratio : {1.0, 1.5}) {
        const QFont font = Fonts::text(14, 600);
        const QFontMetrics metrics(font);
        const QString elided = metrics.elidedText(title, Qt::ElideRight, 400);
        if (elided != title)
            fail("the title is elided in 400 px: " + elided.toStdString());
        QImage picture(QSize(420, 40) * ratio, QImage::Format_RGB32);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(0, 28), elided);
        painter.end();
        const int noteEnd = int(metrics.horizontalAdvance(note) * ratio);
        const int partyStart = int(metrics.horizontalAdvance(note + QStringLiteral(" Party ")) * ratio);
        const int partyEnd = int(metrics.horizontalAdvance(title) * ratio);
        const std::string at = " at " + std::to_string(int(96 * ratio)) + " DPI";
        if (noteEnd <= 0 || litPixels(picture, 0, noteEnd) < 10)
            fail("no pixels of the title's first emoji" + at);
        if (partyEnd <= partyStart || litPixels(picture, partyStart, partyEnd) < 10)
            fail("no pixels of the title's last emoji" + at);
    }
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "equalizer") == 0 && i + 1 < argc) {
            checkEqualizer(argv[++i]);
        } else if (std::strcmp(argv[i], "translations") == 0) {
            checkTranslations(argc, argv);
        } else if (std::strcmp(argv[i], "emoji") == 0 && i + 1 < argc) {
            checkEmoji(1, argv, argv[i + 1]);
            ++i;
        } else {
            std::fprintf(stderr, "unknown check %s\n", argv[i]);
            return 2;
        }
    }
    std::fprintf(stderr, failures ? "%d failed\n" : "all passed\n", failures);
    return failures ? 1 : 0;
}
