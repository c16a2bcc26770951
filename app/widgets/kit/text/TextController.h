#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;

// One text with its selection, shared by several line edits (the shell's search bar and the
// search page edit the same search text). Bound edits follow every change, and every edit
// made in one of them reaches the controller and the others.
//
//     auto* search = new TextController(this);
//     search->bind(shellSearchEdit);
//     search->bind(pageSearchEdit);
//     connect(search, &TextController::textChanged, ...);
class TextController : public QObject {
    Q_OBJECT
public:
    explicit TextController(QObject* parent = nullptr);

    QString text() const { return m_text; }
    // The selection's anchor and signed length (negative when made leftwards), as
    // QLineEdit::setSelection takes them; length 0 is a bare cursor at the anchor.
    int selectionStart() const { return m_selectionStart; }
    int selectionLength() const { return m_selectionLength; }
    int cursor() const { return m_selectionStart + m_selectionLength; }

    // Sets the text and puts the cursor at its end.
    void setText(const QString& text);
    void clear() { setText(QString()); }
    // Clamped to the text.
    void setSelection(int start, int length);

    // Keeps `edit` and the controller in step until either goes away.
    void bind(QLineEdit* edit);

Q_SIGNALS:
    void textChanged(const QString& text);
    void selectionChanged();

private:
    // Shows the controller's state in every bound edit but `except`.
    void sync(QLineEdit* except);
    void readFrom(QLineEdit* edit);

    QString m_text;
    int m_selectionStart = 0;
    int m_selectionLength = 0;
    bool m_pushing = false;
    QList<QPointer<QLineEdit>> m_edits;
};
