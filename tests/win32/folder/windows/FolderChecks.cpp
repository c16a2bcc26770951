// Run under wine against the Windows folder's DLLs (data\ on the search path), one check per
// argument; prints what failed and exits non-zero then.
//   equalizer FILE   the shipped libmpv plays FILE through the equalizer's filter text
//   translations     Qt's texts load from the folder's translations\ for the app's languages,
//                    and Qt's file dialog shows its buttons in Arabic
#include <mpv/client.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/root/QtTranslations.h"
#include "services/engine/MpvFilter.h"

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

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "equalizer") == 0 && i + 1 < argc) {
            checkEqualizer(argv[++i]);
        } else if (std::strcmp(argv[i], "translations") == 0) {
            checkTranslations(argc, argv);
        } else {
            std::fprintf(stderr, "unknown check %s\n", argv[i]);
            return 2;
        }
    }
    std::fprintf(stderr, failures ? "%d failed\n" : "all passed\n", failures);
    return failures ? 1 : 0;
}
