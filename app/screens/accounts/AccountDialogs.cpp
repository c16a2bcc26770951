/*
 * Builds the account page's modal pieces on DialogContent and the Overlays helpers: a field
 * dialog, a birth-date calendar, a scrolling region sheet and a support form. Each function builds
 * its widgets and wires cancel to close with no value and the confirming action to close with the
 * result. It then opens the overlay and awaits the Completion that comes back. On resuming it
 * checks Overlays::dismissed first and gives std::nullopt; otherwise it converts the QVariant back
 * to the type it put in. Object names are set on the controls so tests can find them.
 */
#include "screens/accounts/AccountDialogs.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/accounts/AccountParts.h"
#include "screens/accounts/AccountStyle.h"
#include "screens/accounts/Regions.h"
#include "services/locale/L.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/overlays/DialogContent.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"
#include "widgets/kit/style/RowHover.h"
#include "widgets/library/LibraryStyle.h"
#include "widgets/library/RecyclingList.h"

namespace AccountDialogs {

namespace {

// Shorthand for translating a fixed key in the locale of `context`; keys that arrive as plain
// strings go through L::ofRuntimeKey instead.
QString text(const QWidget* context, TextKey key)
{
    return L::of(context, key);
}

// One row of the region sheet: the flag, the code (or "not_set" in grey) and a check.
class RegionRow : public QAbstractButton {
public:
    // WA_Hover makes Qt repaint the row as the mouse enters and leaves, which lets paintRowHover
    // show the hover state.
    explicit RegionRow(QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

    // The list recycles rows, so bind replaces both the code and the check mark and schedules a
    // repaint. The object name follows the code ("region_none" for the empty one), so tests can
    // find a region whatever row it lands in.
    void bind(const QString& code, bool checked)
    {
        m_code = code;
        m_checked = checked;
        setObjectName(code.isEmpty() ? QStringLiteral("region_none") : QStringLiteral("region_") + code);
        update();
    }
    QString code() const { return m_code; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Kit::paintRowHover(p, this);
        // In right-to-left layouts the flag, code and check swap sides by hand; Qt::AlignAbsolute
        // stops AlignLeft and AlignRight from being mirrored a second time.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRect area = rect().adjusted(KitStyle::dialogPadding, 0, -KitStyle::dialogPadding, 0);
        const Qt::Alignment start = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        const int flagWidth = 36;
        const QRect flag = rtl ? QRect(area.right() - flagWidth, area.top(), flagWidth, area.height())
                               : QRect(area.left(), area.top(), flagWidth, area.height());
        // The code box leaves the flag's 36 pixels plus a 12-pixel gap on the flag side, and 36
        // pixels on the other side for the 24-pixel check.
        const QRect codeBox = rtl ? area.adjusted(36, 0, -flagWidth - 12, 0) : area.adjusted(flagWidth + 12, 0, -36, 0);
        p.setFont(Fonts::text(20));
        p.setPen(Qt::white);
        p.drawText(flag, int(start), Regions::flag(m_code));
        // The empty code stands for "not set": it is drawn grey at regular weight with the
        // translated not_set text, while real codes are white and semi-bold.
        p.setFont(Fonts::text(15, m_code.isEmpty() ? 400 : 600));
        p.setPen(m_code.isEmpty() ? QColor::fromRgba(AccountStyle::greyText) : QColor(Qt::white));
        p.drawText(codeBox, int(start), m_code.isEmpty() ? L::of(this, Texts::not_set) : m_code);
        if (m_checked) {
            const QRect check = rtl ? QRect(area.left(), area.center().y() - 12, 24, 24)
                                    : QRect(area.right() - 24, area.center().y() - 12, 24, 24);
            Icons::paint(p, check, Icons::check, Kit::accent(this));
        }
    }

private:
    QString m_code;
    bool m_checked = false;
};

// A caption above a field.
QLabel* caption(const QString& text, QWidget* parent)
{
    return Kit::paragraph(text, AccountStyle::smallPx, QColor::fromRgba(AccountStyle::greyText), 600, parent);
}

} // namespace

QCoro::Task<std::optional<QStringList>> ask(
    QWidget* context, QString titleKey, QList<AskField> fields, std::optional<QString> bodyKey)
{
    // The title, body and field labels are looked up as runtime keys because the caller passes
    // them as plain strings.
    auto* dialog = new DialogContent(L::ofRuntimeKey(context, titleKey));
    dialog->setObjectName(QStringLiteral("askDialog"));
    if (bodyKey) {
        QLabel* body = Kit::paragraph(L::ofRuntimeKey(context, *bodyKey), AccountStyle::bodyPx,
            QColor::fromRgba(AccountStyle::greyText), 400, dialog);
        body->setObjectName(QStringLiteral("askBody"));
        dialog->body()->addWidget(body);
    }
    QList<QLineEdit*> edits;
    // Fields are named askField0, askField1 and so on in the order of `fields`, which is also the
    // order of the returned texts.
    for (int i = 0; i < fields.size(); ++i) {
        dialog->body()->addWidget(caption(L::ofRuntimeKey(context, fields[i].labelKey), dialog));
        QLineEdit* edit = Kit::field(QString(), QString(), dialog);
        edit->setObjectName(QStringLiteral("askField") + QString::number(i));
        if (fields[i].hidden)
            AccountParts::makePasswordField(edit);
        dialog->body()->addWidget(edit);
        edits.append(edit);
    }
    QPushButton* cancel = dialog->addButton(text(context, Texts::cancel));
    cancel->setObjectName(QStringLiteral("askCancel"));
    QPushButton* save = dialog->addButton(text(context, Texts::save), false, Kit::accent(context));
    save->setObjectName(QStringLiteral("askSave"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog); });
    // Save packs every field's text into one QStringList, so a dialog with two fields resumes with
    // a two-element list.
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, edits] {
        QStringList texts;
        for (QLineEdit* edit : edits)
            texts.append(edit->text());
        // The dialog goes with its fields; their texts leave only in the result.
        for (QLineEdit* edit : edits)
            edit->clear();
        Overlays::close(dialog, texts);
    });
    // Focus moves to the first field only after the overlay is shown; a dialog with no fields
    // leaves focus where it was.
    Completion closed = Overlays::dialog(context, dialog);
    if (!edits.isEmpty())
        edits.first()->setFocus();
    const QVariant answer = co_await closed;
    // Any dismissal, cancel included, gives std::nullopt; otherwise the list built by save comes
    // back untrimmed.
    if (Overlays::dismissed(answer))
        co_return std::nullopt;
    co_return answer.toStringList();
}

// Only the year of `today` counts: any day in year Y gives 1 January of Y − 120.
QDate earliestBirthdate(const QDate& today)
{
    return QDate(today.year() - 120, 1, 1);
}

// The stored text must match yyyy-MM-dd exactly. An empty or malformed string, or an impossible
// day such as month 13, falls back to 1 January twenty years before today's year.
QDate birthdatePickerStart(const QString& stored, const QDate& today)
{
    const QDate parsed = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
    return parsed.isValid() ? parsed : QDate(today.year() - 20, 1, 1);
}

// Each part is zero-padded on its own, so a year under 1000 gains leading zeros and a month or day
// under 10 gains one. The result parses back with the yyyy-MM-dd format that birthdatePickerStart
// reads.
QString birthdateText(const QDate& date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QCoro::Task<std::optional<QString>> pickBirthdate(QWidget* context, QString stored)
{
    const QDate today = QDate::currentDate();
    auto* dialog = new DialogContent(text(context, Texts::birthdate));
    dialog->setObjectName(QStringLiteral("birthdatePicker"));
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setDateRange(earliestBirthdate(today), today);
    calendar->setSelectedDate(birthdatePickerStart(stored, today));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    calendar->setFont(Fonts::text(13));
    // The first placeholder is the accent for the selected day and the second the contrasting text
    // colour that Kit::onAccent derives from it.
    calendar->setStyleSheet(QStringLiteral(
        "QCalendarWidget QWidget { alternate-background-color: #2a2a2a; }"
        "QCalendarWidget QAbstractItemView { background: #242424; color: white; selection-background-color: %1;"
        " selection-color: %2; }"
        "QCalendarWidget QAbstractItemView:disabled { color: #555555; }"
        "QCalendarWidget QToolButton { color: white; background: transparent; padding: 4px 8px; }"
        "QCalendarWidget QSpinBox { color: white; background: #333333; }"
        "QCalendarWidget #qt_calendar_navigationbar { background: #2a2a2a; }")
                                .arg(Kit::accent(context).name(), Kit::onAccent(Kit::accent(context)).name()));
    dialog->body()->addWidget(calendar);
    QPushButton* cancel = dialog->addButton(text(context, Texts::cancel));
    QPushButton* save = dialog->addButton(text(context, Texts::save), false, Kit::accent(context));
    save->setObjectName(QStringLiteral("pickSave"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog); });
    QObject::connect(save, &QPushButton::clicked, dialog,
        [dialog, calendar] { Overlays::close(dialog, birthdateText(calendar->selectedDate())); });
    // Activating a day closes the picker at once with that date; save is needed only after a plain
    // single-click selection.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog,
        [dialog](QDate date) { Overlays::close(dialog, birthdateText(date)); });
    Completion closed = Overlays::dialog(context, dialog);
    const QVariant answer = co_await closed;
    if (Overlays::dismissed(answer))
        co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<std::optional<QString>> pickRegion(QWidget* context, QString current)
{
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("regionPicker"));
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 4, 0, 16);
    outer->setSpacing(4);
    QLabel* title = Kit::label(text(context, Texts::country), 18, Qt::white, 600, sheet);
    title->setContentsMargins(KitStyle::dialogPadding, 0, KitStyle::dialogPadding, 8);
    outer->addWidget(title);

    auto* list = new RecyclingList(sheet);
    list->setObjectName(QStringLiteral("regionList"));
    list->setRowHeight(LibraryStyle::sheetRowHeight);
    list->setStyleSheet(QStringLiteral("RecyclingList { background: transparent; border: none; }"));
    list->viewport()->setAutoFillBackground(false);
    const QStringList& codes = Regions::codes();
    // Rows are built on demand and rebound by index: row 0 is the empty "not set" entry and row i
    // shows codes[i − 1], so three codes give four rows and row 2 shows codes[1]. A click closes
    // the sheet with the code the row holds at that moment. Because the check compares with
    // `current`, an empty current marks the "not set" row.
    list->setRows(
        [sheet](int) {
            auto* row = new RegionRow;
            QObject::connect(
                row, &QAbstractButton::clicked, sheet, [sheet, row] { Overlays::close(sheet, row->code()); });
            return row;
        },
        [&codes, current](QWidget* row, int index) {
            const QString code = index == 0 ? QString() : codes[index - 1];
            static_cast<RegionRow*>(row)->bind(code, code == current);
        });
    list->setCount(int(codes.size()) + 1);
    // Without a context window the height is worked out as for an 800-pixel window. The list takes
    // sheetHeightShare of the window height minus 60 pixels, and never less than three rows.
    const int windowHeight = context && context->window() ? context->window()->height() : 800;
    list->setFixedHeight(
        std::max(LibraryStyle::sheetRowHeight * 3, int(windowHeight * LibraryStyle::sheetHeightShare) - 60));
    outer->addWidget(list);
    // The +1 steps over the "not set" row; when indexOf finds no match the list keeps its starting
    // position.
    const int currentIndex = int(codes.indexOf(current));
    if (currentIndex >= 0)
        list->scrollToIndex(currentIndex + 1);

    Completion closed = Overlays::sheet(context, sheet);
    const QVariant answer = co_await closed;
    if (Overlays::dismissed(answer))
        co_return std::nullopt;
    co_return answer.toString();
}

// The keys go into the result unchanged; their labels come from "topic_" plus the key, so "bug" is
// shown through the key "topic_bug".
const QStringList& supportTopics()
{
    static const QStringList topics{QStringLiteral("account"), QStringLiteral("webplayer"), QStringLiteral("android"),
        QStringLiteral("desktop"), QStringLiteral("bug"), QStringLiteral("idea"), QStringLiteral("other")};
    return topics;
}

QCoro::Task<std::optional<SupportRequest>> askSupport(QWidget* context)
{
    auto* dialog = new DialogContent(text(context, Texts::sec_support));
    dialog->setObjectName(QStringLiteral("supportDialog"));
    dialog->body()->addWidget(caption(text(context, Texts::support_topic), dialog));
    auto* topic = new AccountChoice(dialog);
    topic->setObjectName(QStringLiteral("supportTopic"));
    // Each item keeps its raw topic key as item data, and the form returns that key rather than
    // the translated label.
    for (const QString& each : supportTopics())
        topic->addItem(L::ofRuntimeKey(context, QStringLiteral("topic_") + each), each);
    topic->setCurrentIndex(0);
    dialog->body()->addWidget(topic);
    dialog->body()->addWidget(caption(text(context, Texts::support_message), dialog));
    auto* message = new QPlainTextEdit(dialog);
    message->setObjectName(QStringLiteral("supportMessage"));
    message->setFont(Fonts::text(AccountStyle::bodyPx));
    message->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { color: white; background: rgba(255,255,255,26); border: 1px solid rgba(255,255,255,20);"
        " border-radius: 10px; padding: 6px; }"));
    // With a line spacing of 20 pixels the message box is between 100 and 180 pixels high: four to
    // eight lines plus 20 pixels for padding and border. With no selected topic, send falls back
    // to "other".
    const int line = message->fontMetrics().lineSpacing();
    message->setMinimumHeight(4 * line + 20);
    message->setMaximumHeight(8 * line + 20);
    dialog->body()->addWidget(message);
    QPushButton* cancel = dialog->addButton(text(context, Texts::cancel));
    QPushButton* send = dialog->addButton(text(context, Texts::support_send), false, Kit::accent(context));
    send->setObjectName(QStringLiteral("supportSend"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog); });
    QObject::connect(send, &QPushButton::clicked, dialog, [dialog, topic, message] {
        const QString chosen = topic->currentIndex() >= 0 ? topic->currentData().toString() : QStringLiteral("other");
        Overlays::close(dialog, QStringList{chosen, message->toPlainText()});
    });
    Completion closed = Overlays::dialog(context, dialog);
    const QVariant answer = co_await closed;
    if (Overlays::dismissed(answer))
        co_return std::nullopt;
    // The answer must be exactly the two-element list that send builds; any other shape is treated
    // like a dismissal.
    const QStringList parts = answer.toStringList();
    if (parts.size() != 2)
        co_return std::nullopt;
    co_return SupportRequest{parts[0], parts[1]};
}

} // namespace AccountDialogs
