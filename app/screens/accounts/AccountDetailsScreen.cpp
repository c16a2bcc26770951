/*
 * Builds the account details page: a tinted header with avatar, name, handle, email and role
 * badge, then the staff, profile, privacy, security, data and sign-out cards, placed in two
 * columns inside a centred scroll area. The constructor creates the widgets, places the cards in
 * narrow mode, connects the service's change signal to refresh, binds retranslation to locale
 * changes, and fills the page once. Each interactive control is appended to m_busyControls, so
 * setBusy can disable them together. Caption labels carry the object name "caption" and a
 * "textKey" property that retranslate uses to set their text.
 */
#include "screens/accounts/AccountDetailsScreen.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

#include "screens/accounts/AccountParts.h"
#include "screens/accounts/AccountStyle.h"
#include "screens/accounts/Regions.h"
#include "screens/accounts/RoleBadge.h"
#include "screens/accounts/SecurityCard.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/kit/text/Label.h"

namespace {

// The header's panel: shaded from the accent colour into the card fill.
class HeaderPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills a rounded rectangle with a diagonal gradient, from the accent at alpha 110 to a
    // three-times-darker accent at alpha 60, and draws a faint white outline. The rectangle is
    // inset by half a pixel so the one-pixel pen falls inside the widget.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Kit::accent(this);
        QLinearGradient shade(0, 0, width(), height());
        QColor from = accent;
        from.setAlpha(110);
        QColor to = accent.darker(300);
        to.setAlpha(60);
        shade.setColorAt(0, from);
        shade.setColorAt(1, to);
        p.setPen(QPen(QColor(255, 255, 255, 26), 1));
        p.setBrush(shade);
        p.drawRoundedRect(
            QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AccountStyle::cardRadius, AccountStyle::cardRadius);
    }
};

// The border is the text colour at alpha 110, written as #AARRGGBB; for white that gives text
// #ffffff and border #6effffff. A disabled button turns dim grey whatever its colour.
QPushButton* outlinedButton(const QColor& color, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Fonts::text(14, 600));
    button->setMinimumHeight(44);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 22px; "
                       "padding: 10px 18px; }"
                       "QPushButton:hover { background: rgba(255,255,255,20); }"
                       "QPushButton:disabled { color: rgba(255,255,255,90); border-color: rgba(255,255,255,40); }")
            .arg(color.name(), QColor(color.red(), color.green(), color.blue(), 110).name(QColor::HexArgb)));
    return button;
}

} // namespace

// These values are both the data stored for the user and the suffix of the "gender_" text keys;
// the list order is the combo order after "not set".
const QStringList& AccountDetailsScreen::genders()
{
    static const QStringList list{QStringLiteral("male"), QStringLiteral("female"), QStringLiteral("nonbinary"),
        QStringLiteral("other"), QStringLiteral("unspecified")};
    return list;
}

// Each name serves as a switch's object name, a key of m_switches, a key of the user's privacy
// map, and the suffix of its "priv_" caption key.
const QStringList& AccountDetailsScreen::privacyNames()
{
    static const QStringList list{QStringLiteral("publicProfile"), QStringLiteral("shareActivity"),
        QStringLiteral("personalized"), QStringLiteral("findByEmail"), QStringLiteral("marketingEmails")};
    return list;
}

// Returns "-" for no value, for a magnitude above 8.64e15 ms, or for an invalid date. Otherwise it
// formats local time as year-month-day hour:minute with two-digit fields; for example, 9 March at
// 7:05 reads "…-03-09 07:05".
QString AccountDetailsScreen::date(std::optional<qint64> ms)
{
    // The range test comes before the conversion, so timestamps that cannot become a date are
    // rejected early.
    if (!ms || std::abs(*ms) > qint64(8.64e15))
        return QStringLiteral("-");
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime();
    if (!local.isValid())
        return QStringLiteral("-");
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QString::number(local.date().year()) + QLatin1Char('-') + two(local.date().month()) + QLatin1Char('-')
        + two(local.date().day()) + QLatin1Char(' ') + two(local.time().hour()) + QLatin1Char(':')
        + two(local.time().minute());
}

// Takes the first code point, joining a surrogate pair, and returns it upper-cased; "émile" gives
// "É". An empty name, or a lone or broken surrogate, gives "?".
QString AccountDetailsScreen::initialOf(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    const QChar first = name.at(0);
    char32_t code = first.unicode();
    if (first.isHighSurrogate()) {
        if (name.size() < 2 || !name.at(1).isLowSurrogate())
            return QStringLiteral("?");
        code = QChar::surrogateToUcs4(first, name.at(1));
    } else if (first.isLowSurrogate()) {
        return QStringLiteral("?");
    }
    return QString::fromUcs4(&code, 1).toUpper();
}

// Construction order matters: m_content and the column layouts must exist before the cards,
// because every card is parented to m_content, and the cards must exist before placeCards.
AccountDetailsScreen::AccountDetailsScreen(AccountService* accounts, PageRoutes& routes, QWidget* parent)
    : QWidget(parent), m_accounts(accounts), m_routes(routes)
{
    setObjectName(QStringLiteral("accountDetails"));
    m_content = new QWidget;
    auto* page = new QVBoxLayout(m_content);
    page->setContentsMargins(0, 8, 0, 0);
    page->setSpacing(AccountStyle::cardGap);
    m_header = makeHeader();
    page->addWidget(m_header);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(AccountStyle::cardGap);
    m_left = new QVBoxLayout;
    m_left->setSpacing(AccountStyle::cardGap);
    m_right = new QVBoxLayout;
    m_right->setSpacing(AccountStyle::cardGap);
    columns->addLayout(m_left, 1);
    columns->addLayout(m_right, 1);
    page->addLayout(columns);
    page->addStretch(1);

    m_staff = makeStaffCard();
    // makeProfileCard assigns m_profile itself before building its rows, because pickerRow parents
    // its buttons to m_profile.
    m_profile = makeProfileCard();
    m_privacy = makePrivacyCard();
    m_securityCard = new SecurityCard(this, m_content);
    m_data = makeDataCard();
    m_signOut = makeSignOutRow();
    m_rightColumn = nullptr;

    m_scroll = AccountParts::centredScroll(m_content, AccountStyle::narrowContentMax, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    // Starts in narrow mode; the first resize past the breakpoint moves the cards into two
    // columns.
    placeCards(false);

    // Without a service, the page never updates on its own and refresh keeps the scroll area
    // hidden.
    if (m_accounts)
        connect(m_accounts, &AccountService::changed, this, &AccountDetailsScreen::refresh);
    LocaleBinding::attach(this, [this] { retranslate(); });
    // refresh sets the header and switches, fill loads the editable fields, and the security card
    // draws its initial state; later changes reach only refresh.
    refresh();
    fill();
    m_securityCard->render();
}

AccountDetailsScreen::~AccountDetailsScreen() = default;

// The avatar is a circle through a border radius of half its side. Its colours, and the handle's
// colour, are read from the accent once, at build time.
QWidget* AccountDetailsScreen::makeHeader()
{
    auto* header = new HeaderPanel(m_content);
    header->setObjectName(QStringLiteral("accountHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    m_avatar = new QLabel(header);
    m_avatar->setObjectName(QStringLiteral("avatar"));
    m_avatar->setFixedSize(AccountStyle::avatarSide, AccountStyle::avatarSide);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_avatar->setTextFormat(Qt::PlainText);
    m_avatar->setFont(Fonts::text(30, 700));
    const QColor accent = Kit::accent(this);
    // Two arg calls are used because the third value is an integer and the first two are strings.
    m_avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; }")
                                .arg(accent.name(), Kit::onAccent(accent).name())
                                .arg(AccountStyle::avatarSide / 2));
    row->addWidget(m_avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_headerName = new ElidedText(22, 700, Qt::white, header);
    m_headerName->setObjectName(QStringLiteral("headerName"));
    m_headerHandle = new ElidedText(AccountStyle::bodyPx, 600, accent, header);
    m_headerHandle->setObjectName(QStringLiteral("headerHandle"));
    m_headerEmail = new ElidedText(AccountStyle::bodyPx, 400, QColor::fromRgba(AccountStyle::bodyText), header);
    m_headerEmail->setObjectName(QStringLiteral("headerEmail"));
    for (ElidedText* line : {m_headerName, m_headerHandle, m_headerEmail})
        line->setFontHeight(true);
    texts->addStretch(1);
    texts->addWidget(m_headerName);
    texts->addWidget(m_headerHandle);
    texts->addWidget(m_headerEmail);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    m_badge = new RoleBadge(QString(), header);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    return header;
}

// The card is always built; refresh shows it only when the user is staff. Its single row opens the
// admin page and is disabled while busy.
AccountCard* AccountDetailsScreen::makeStaffCard()
{
    auto* card = new AccountCard(Icons::adminPanelSettings, Texts::adm_title, m_content);
    card->setObjectName(QStringLiteral("staffCard"));
    auto* open = new ActionRow(Icons::manageAccounts, Texts::adm_open, card);
    open->setObjectName(QStringLiteral("adm_open"));
    card->body()->addWidget(open);
    connect(open, &QAbstractButton::clicked, this, &AccountDetailsScreen::openAdmin);
    m_busyControls.append(open);
    return card;
}

// Builds a clickable row: a leading icon, or, when flag is given, a text label exposed through
// flag for the region flag; a translated caption; a grey value label exposed through value; and a
// chevron. The labels pass mouse events through, so a click anywhere on the row reaches the
// button.
QWidget* AccountDetailsScreen::pickerRow(
    const QString& icon, const QString& labelKey, QLabel** value, QLabel** flag, std::function<void()> onClick)
{
    auto* button = new QPushButton(m_profile);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(AccountStyle::actionRowHeight);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: rgba(255,255,255,16); border: none; border-radius: 10px; }"
                       "QPushButton:hover { background: rgba(255,255,255,28); }"));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    QLabel* lead = nullptr;
    if (flag) {
        lead = Kit::paragraph(QString(), 20, Qt::white, 400, button);
        lead->setWordWrap(false);
        *flag = lead;
    } else {
        lead = new QLabel(button);
        lead->setPixmap(Icons::pixmap(icon, AccountStyle::actionIcon, Qt::white));
    }
    row->addWidget(lead);
    QLabel* caption = Kit::paragraph(QString(), AccountStyle::bodyPx, Qt::white, 500, button);
    caption->setProperty("textKey", labelKey);
    caption->setObjectName(QStringLiteral("caption"));
    row->addWidget(caption, 1);
    *value = Kit::paragraph(QString(), AccountStyle::bodyPx, QColor::fromRgba(AccountStyle::greyText), 400, button);
    (*value)->setWordWrap(false);
    row->addWidget(*value);
    auto* chevron = new QLabel(button);
    chevron->setPixmap(Icons::pixmap(Icons::chevronRight, 20, QColor::fromRgba(AccountStyle::greyText)));
    row->addWidget(chevron);
    for (QLabel* each : button->findChildren<QLabel*>())
        each->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(button, &QPushButton::clicked, this, [onClick = std::move(onClick)] { onClick(); });
    m_busyControls.append(button);
    return button;
}

// Fields start empty; fill and retranslate supply their text. The gender combo writes to m_gender
// only when the user chooses an item, since activated is not emitted for the programmatic
// selection in fillGenderBox.
AccountCard* AccountDetailsScreen::makeProfileCard()
{
    m_profile = new AccountCard(Icons::person, Texts::sec_profile, m_content);
    m_profile->setObjectName(QStringLiteral("profileCard"));
    QVBoxLayout* body = m_profile->body();
    const QColor grey = QColor::fromRgba(AccountStyle::greyText);
    const auto caption = [&](const QString& key) {
        QLabel* label = Kit::paragraph(QString(), AccountStyle::smallPx, grey, 600, m_profile);
        label->setProperty("textKey", key);
        label->setObjectName(QStringLiteral("caption"));
        body->addWidget(label);
    };
    caption(QStringLiteral("name"));
    m_nameEdit = Kit::field(QString(), QString(), m_profile);
    m_nameEdit->setObjectName(QStringLiteral("profileName"));
    body->addWidget(m_nameEdit);
    caption(QStringLiteral("username"));
    m_usernameEdit = Kit::field(QString(), QString(), m_profile);
    m_usernameEdit->setObjectName(QStringLiteral("profileUsername"));
    body->addWidget(m_usernameEdit);
    caption(QStringLiteral("gender"));
    m_genderBox = new AccountChoice(m_profile);
    m_genderBox->setObjectName(QStringLiteral("gender"));
    body->addWidget(m_genderBox);
    connect(m_genderBox, &QComboBox::activated, this,
        [this](int index) { m_gender = index >= 0 ? m_genderBox->itemData(index).toString() : QString(); });
    body->addSpacing(4);
    body->addWidget(pickerRow(Icons::cake, QStringLiteral("birthdate"), &m_birthdateValue, nullptr, [this] {
        auto task = pickBirthdate();
        Guard::start(std::move(task));
    }));
    body->addWidget(pickerRow(QString(), QStringLiteral("country"), &m_regionValue, &m_regionFlag, [this] {
        auto task = pickCountry();
        Guard::start(std::move(task));
    }));
    body->addSpacing(4);
    m_save = Kit::filledButton(QString(), Kit::accent(this), m_profile);
    m_save->setObjectName(QStringLiteral("saveProfile"));
    body->addWidget(m_save);
    // Saving goes through start and run, so the page is busy for the whole update and a second
    // press is ignored.
    connect(m_save, &QPushButton::clicked, this, [this] { start([this](const PageGuard&) { return saveProfile(); }); });
    m_busyControls.append(m_save);
    return m_profile;
}

// One row per privacy name, with a caption and a switch. A switch request starts togglePrivacy,
// and the displayed state is then set from the service by refresh.
AccountCard* AccountDetailsScreen::makePrivacyCard()
{
    auto* card = new AccountCard(AccountStyle::iconPrivacy, Texts::sec_privacy, m_content);
    card->setObjectName(QStringLiteral("privacyCard"));
    for (const QString& name : privacyNames()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        QLabel* label = Kit::paragraph(QString(), AccountStyle::bodyPx, Qt::white, 400, card);
        label->setProperty("textKey", QStringLiteral("priv_") + name);
        label->setObjectName(QStringLiteral("caption"));
        row->addWidget(label, 1);
        auto* toggle = new AccountSwitch(card);
        toggle->setObjectName(name);
        row->addWidget(toggle);
        card->body()->addLayout(row);
        m_switches.insert(name, toggle);
        m_busyControls.append(toggle);
        connect(toggle, &AccountSwitch::requested, this, [this, name](bool on) {
            auto task = togglePrivacy(name, on);
            Guard::start(std::move(task));
        });
    }
    return card;
}

// Export goes through start, so the page stays busy during both the fetch and the file write.
// Support starts its own task, which asks for the form before becoming busy.
AccountCard* AccountDetailsScreen::makeDataCard()
{
    auto* card = new AccountCard(Icons::storage, Texts::sec_data, m_content);
    card->setObjectName(QStringLiteral("dataCard"));
    auto* exporting = new ActionRow(Icons::fileDownload, Texts::export_data, card);
    exporting->setObjectName(QStringLiteral("export_data"));
    auto* contact = new ActionRow(AccountStyle::iconSupport, Texts::sec_support, card);
    contact->setObjectName(QStringLiteral("sec_support"));
    card->body()->addWidget(exporting);
    card->body()->addWidget(contact);
    connect(exporting, &QAbstractButton::clicked, this,
        [this] { start([this](const PageGuard&) { return exportData(); }); });
    connect(contact, &QAbstractButton::clicked, this, [this] {
        auto task = support();
        Guard::start(std::move(task));
    });
    m_busyControls.append(exporting);
    m_busyControls.append(contact);
    return card;
}

// Log-out and delete share half the row each; delete uses the danger colour. Both are disabled
// while busy, even though logout itself does not set the busy state.
QWidget* AccountDetailsScreen::makeSignOutRow()
{
    auto* holder = new QWidget(m_content);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_logout = outlinedButton(Qt::white, holder);
    m_logout->setObjectName(QStringLiteral("logout"));
    m_delete = outlinedButton(QColor::fromRgba(AccountStyle::dangerColor), holder);
    m_delete->setObjectName(QStringLiteral("deleteAccount"));
    row->addWidget(m_logout, 1);
    row->addWidget(m_delete, 1);
    connect(m_logout, &QPushButton::clicked, this, [this] {
        auto task = logout();
        Guard::start(std::move(task));
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        auto task = deleteAccount();
        Guard::start(std::move(task));
    });
    m_busyControls.append(m_logout);
    m_busyControls.append(m_delete);
    return holder;
}
