#pragma once

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// The dialogs and the sheet of the account details page. Each resumes once; a tap outside, Escape
// or the opener going away gives no result.
namespace AccountDialogs {

struct AskField {
    QString labelKey;
    bool hidden = false; // masked with "•"
};

// A dialog titled by `titleKey`, with the grey text of `bodyKey` when given, one field per entry
// and "cancel" / "save": the fields' texts, untrimmed and in order, after "save".
QCoro::Task<std::optional<QStringList>> ask(
    QWidget* context, QString titleKey, QList<AskField> fields, std::optional<QString> bodyKey = std::nullopt);

// The birth-date range: 1 January of (this year - 120) to today; the picker opens at the stored
// date when it parses, else at 1 January twenty years back.
QDate earliestBirthdate(const QDate& today);
QDate birthdatePickerStart(const QString& stored, const QDate& today);
// "YYYY-MM-DD" with the year padded to four digits.
QString birthdateText(const QDate& date);
// The chosen date as birthdateText.
QCoro::Task<std::optional<QString>> pickBirthdate(QWidget* context, QString stored);

// A sheet of "not_set" (gives "") and every region with its flag; the current one checked.
QCoro::Task<std::optional<QString>> pickRegion(QWidget* context, QString current);

struct SupportRequest {
    QString topic;
    QString message;
};
// The support topics, in order.
const QStringList& supportTopics();
// The support form: a topic (starting at "account") and a message of 4 to 8 lines.
QCoro::Task<std::optional<SupportRequest>> askSupport(QWidget* context);

} // namespace AccountDialogs
