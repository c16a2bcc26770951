#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <exception>
#include <functional>

#include "services/locale/Texts.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/pages/PageGuard.h"

class BusySpinner;
class IconButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QPushButton;
class QVBoxLayout;

// What every account page, card and dialog is made of.
namespace AccountParts {

// Replaces the short message showing at the bottom of the window with `text`.
void snack(QWidget* context, const QString& text);
// Closes the pushed page that holds `inner` with `result`; false when no page stack holds it.
bool closePage(QWidget* inner, QVariant result = {});
// How an attempt ended: its failure, or none.
struct Outcome {
    std::exception_ptr failure;
};
// An account page's work, given the page's guard (see PageTask).
using Action = std::function<QCoro::Task<>(const PageGuard& guard)>;
// Awaits the work through PageTask; a failure is also shown in the message bar while the guard
// holds. Account pages guard across profiles: signing in switches the active one.
QCoro::Task<Outcome> attempt(PageGuard guard, Action action);

// Password fields: masked with "•"; `edit` keeps its other styles.
void makePasswordField(QLineEdit* edit);
// `text` as a left-to-right island (U+2066 ... U+2069), so dates and numbers keep their order
// inside right-to-left sentences.
QString isolated(const QString& text);

// A scrolling page body over a transparent viewport with `column` centred in it, at most
// `maxWidth` wide.
QScrollArea* centredScroll(QWidget* column, int maxWidth, QWidget* parent);

} // namespace AccountParts

// A titled card of an account page: an icon, a title, then `body()`.
class AccountCard : public CardPanel {
    Q_OBJECT
public:
    AccountCard(const QString& icon, TextKey titleKey, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }

private:
    QVBoxLayout* m_body;
};

// An action row: an icon, a label and a chevron at the end.
class ActionRow : public QAbstractButton {
    Q_OBJECT
public:
    ActionRow(const QString& icon, TextKey labelKey, QWidget* parent = nullptr);
    TextKey labelKey() const { return m_key; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    TextKey m_key;
};

// The accent-filled main button of a form: its label, or a small turning ring while busy.
class PrimaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit PrimaryButton(QWidget* parent = nullptr);
    void setLabel(const QString& text);
    QString label() const { return m_label; }
    void setBusy(bool busy);
    bool busy() const { return m_busy; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();

    QString m_label;
    bool m_busy = false;
    BusySpinner* m_spinner;
};

// An on/off switch that shows the value it is given: a click asks for the other value
// (`requested`) and changes nothing itself, so a refused change never shows as made.
class AccountSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit AccountSwitch(QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }
    QSize sizeHint() const override { return {44, 26}; }

Q_SIGNALS:
    void requested(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on = false;
};

// A choice in the account pages' field style, with an arrow at its end.
class AccountChoice : public QComboBox {
    Q_OBJECT
public:
    explicit AccountChoice(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A check box whose ticked box is the accent colour with a check mark.
class AccountCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit AccountCheckBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
