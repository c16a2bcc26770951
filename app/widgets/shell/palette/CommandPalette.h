#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "services/common/Completion.h"
#include "widgets/shell/palette/CommandEntry.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class CommandResultList;

using CommandLoader = std::function<CommandList()>;

// The command palette: a search field over a ranked list of commands. Typing searches again,
// Up and Down move the selection (wrapping), Enter runs the selected entry, Escape closes.
// Choosing an entry closes the palette first and then runs it.
class CommandPalette : public QWidget {
    Q_OBJECT
public:
    explicit CommandPalette(CommandLoader loader, QWidget* parent = nullptr);
    ~CommandPalette() override;

    QLineEdit* field() const { return m_field; }
    const CommandList& entries() const { return m_entries; }
    const CommandList& results() const { return m_results; }
    int selectedIndex() const { return m_selected; }
    int scrollOffset() const;
    int listHeight() const;
    bool loaded() const { return m_loaded; }
    bool showsNoResults() const;

    // The panel's height for its content, at most the largest height.
    int contentHeight() const;

    void move(int delta);
    void run(const CommandEntry& entry);
    void close();

    std::function<void()> onClose;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    void search();
    void keepSelectionVisible();
    void layoutContent();

    CommandLoader m_loader;
    QLineEdit* m_field;
    QScrollArea* m_scroll;
    CommandResultList* m_list;
    QLabel* m_empty;
    CommandList m_entries;
    CommandList m_results;
    int m_selected = 0;
    bool m_loaded = false;
    bool m_started = false;
    bool m_closed = false;
};

// The open palette over the window: what the opener needs to close it and to wait for it.
struct OpenedPalette {
    QPointer<CommandPalette> content;
    Completion closed;
};

// Opens the palette over the whole of `context` (the root view), on a barrier that closes it when
// tapped; it fades in and out. `closed` resolves once when the palette closes, also when the
// window goes.
OpenedPalette showCommandPalette(QWidget* context, CommandLoader loader);
