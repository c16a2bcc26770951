/*
 * Holds the one text and its signed selection, and mirrors them into every bound QLineEdit. The
 * setters push the new state to all edits; an edit's own change is read back and pushed to the
 * others. m_pushing marks the controller's own writes, so the signals they raise in the edits are
 * not read back as user edits.
 */
#include "widgets/kit/text/TextController.h"

#include <QLineEdit>

TextController::TextController(QObject* parent) : QObject(parent)
{}

void TextController::setText(const QString& text)
{
    const bool textDiffers = text != m_text;
    m_text = text;
    // The cursor lands at the end: for "abc" that is start 3, length 0.
    m_selectionStart = int(text.size());
    m_selectionLength = 0;
    sync(nullptr);
    if (textDiffers)
        Q_EMIT textChanged(m_text);
    // Emitted on every call, whether the text changed or not, because the cursor has moved to the
    // end.
    Q_EMIT selectionChanged();
}

void TextController::setSelection(int start, int length)
{
    const int size = int(m_text.size());
    start = qBound(0, start, size);
    // The length is clamped so the selection stays inside the text on either side: with "abc" and
    // start 1, length -5 becomes -1 and length 9 becomes 2.
    length = qBound(-start, length, size - start);
    if (start == m_selectionStart && length == m_selectionLength)
        return;
    m_selectionStart = start;
    m_selectionLength = length;
    sync(nullptr);
    Q_EMIT selectionChanged();
}

void TextController::bind(QLineEdit* edit)
{
    if (!edit || m_edits.contains(edit))
        return;
    m_edits.append(edit);
    auto fromEdit = [this, edit] { readFrom(edit); };
    connect(edit, &QLineEdit::textChanged, this, fromEdit);
    connect(edit, &QLineEdit::cursorPositionChanged, this, fromEdit);
    connect(edit, &QLineEdit::selectionChanged, this, fromEdit);
    // The QPointer of a deleted edit reads null, so removing nulls drops that edit.
    connect(edit, &QObject::destroyed, this, [this] { m_edits.removeAll(nullptr); });
    // The state is pushed only into the new edit, because the others already show it.
    QList<QPointer<QLineEdit>> others = m_edits;
    m_edits = {edit};
    sync(nullptr);
    m_edits = others;
}

void TextController::readFrom(QLineEdit* edit)
{
    if (m_pushing)
        return;
    const QString text = edit->text();
    int start = edit->cursorPosition();
    int length = 0;
    if (edit->hasSelectedText()) {
        const int from = edit->selectionStart();
        const int count = int(edit->selectedText().size());
        // A cursor at the selection's start means a leftward selection: the anchor is its end and
        // the length is negative, so from 2 with count 3 gives start 5, length -3.
        const bool leftwards = edit->cursorPosition() == from;
        start = leftwards ? from + count : from;
        length = leftwards ? -count : count;
    }
    const bool textDiffers = text != m_text;
    const bool selectionDiffers = start != m_selectionStart || length != m_selectionLength;
    if (!textDiffers && !selectionDiffers)
        return;
    m_text = text;
    m_selectionStart = start;
    m_selectionLength = length;
    // The edit that made the change is skipped, since it already shows it.
    sync(edit);
    if (textDiffers)
        Q_EMIT textChanged(m_text);
    Q_EMIT selectionChanged();
}

void TextController::sync(QLineEdit* except)
{
    m_pushing = true;
    for (const QPointer<QLineEdit>& edit : m_edits) {
        if (!edit || edit == except)
            continue;
        if (edit->text() != m_text)
            edit->setText(m_text);
        if (m_selectionLength == 0)
            edit->setCursorPosition(m_selectionStart);
        else
            edit->setSelection(m_selectionStart, m_selectionLength);
    }
    m_pushing = false;
}
