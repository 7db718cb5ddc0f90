// settings_completion.cpp — the entries for an item, and the list that offers them.
//
// The list is a child of the viewer's window, raised above the panes, with no focus of its
// own: keys keep going to the settings box, whose event filter takes Tab, Up and Down
// while the list is open and lets everything else through.
#include "viewer/settings_completion.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

namespace {

// Works out what can complete the item before the cursor of a line edit and offers it in a list.
// Each edit runs Refresh, which has CompletionsAt build the entries from the text and cursor,
// keeps them in shown_ and fills the list in the same order. A row number of the list is therefore
// an index into shown_.entries, and Accept relies on that together with shown_.itemStart.
constexpr int kVisibleEntries = 6;
constexpr int kListMaxWidth = 640;  // pixels; the help lines are short enough to read

bool IsItemSeparator(QChar c) { return c == ' ' || c == '\t' || c == ';'; }

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QString Detail(const quill::PropertyInfo& p) {
    return FromUtf8(p.kind + " \u00B7 " + p.range + " \u00B7 default " + p.defaultValue + "\n" + p.help);
}

const quill::PropertyInfo* Named(const QString& name, const std::vector<quill::PropertyInfo>& properties) {
    for (const quill::PropertyInfo& p : properties)
        if (name.compare(FromUtf8(p.name), Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// The inserted text ends in '=', so accepting a name leads straight on to its values.
std::vector<Completion> NameEntries(const QString& prefix, const std::vector<quill::PropertyInfo>& properties) {
    std::vector<Completion> entries;
    for (const quill::PropertyInfo& p : properties) {
        const QString name = FromUtf8(p.name);
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            entries.push_back({name + '=', name, Detail(p)});
    }
    return entries;
}

// The name goes back as typed, in the user's own letter case, while the choice takes the spelling
// of the property.
std::vector<Completion> ValueEntries(const QString& typedName, const QString& prefix, const quill::PropertyInfo& p) {
    std::vector<Completion> entries;
    for (const std::string& c : p.choices) {
        const QString choice = FromUtf8(c);
        if (choice.startsWith(prefix, Qt::CaseInsensitive))
            entries.push_back({typedName + '=' + choice, choice, FromUtf8(p.name) + ": " + Detail(p)});
    }
    // With no matching choice one entry still describes the property; its empty insert makes
    // Accept refuse it.
    if (entries.empty())
        entries.push_back({QString(), FromUtf8(p.name), Detail(p)});
    return entries;
}

}  // namespace

CompletionList CompletionsAt(const QString& text, int cursor, const std::vector<quill::PropertyInfo>& properties) {
    CompletionList list;
    cursor = std::clamp(cursor, 0, int(text.size()));
    // In "A=1;Sk" with the cursor at 6 the walk stops at 4, after the semicolon, and the item is
    // "Sk"; text after the cursor plays no part.
    int start = cursor;
    while (start > 0 && !IsItemSeparator(text[start - 1]))
        --start;
    list.itemStart = start;
    const QString item = text.mid(start, cursor - start);
    // Elements and quoted values are not completed.
    if (item.isEmpty() || item.contains('<') || item.contains('"') || item.contains('\''))
        return list;
    const int equals = int(item.indexOf('='));
    if (equals < 0) {
        list.entries = NameEntries(item, properties);
    } else if (const quill::PropertyInfo* p = Named(item.left(equals), properties)) {
        list.entries = ValueEntries(item.left(equals), item.mid(equals + 1), *p);
    }
    return list;
}

SettingsCompletion::SettingsCompletion(QLineEdit* edit, QWidget* parent, std::vector<quill::PropertyInfo> properties)
    : QObject(edit), edit_(edit), list_(new QListWidget(parent)), properties_(std::move(properties)) {
    list_->setObjectName(kCompletionListName);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setTextElideMode(Qt::ElideRight);
    list_->hide();
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textEdited, this, [this] { Refresh(); });
    // Moving the cursor updates an open list but does not open a closed one.
    connect(edit_, &QLineEdit::cursorPositionChanged, this, [this] {
        if (list_->isVisible())
            Refresh();
    });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Accept(list_->row(item)); });
}

void SettingsCompletion::Refresh() {
    shown_ = CompletionsAt(edit_->text(), edit_->cursorPosition(), properties_);
    if (shown_.entries.empty())
        return Hide();
    list_->clear();
    for (const Completion& c : shown_.entries)
        list_->addItem(c.title + "   " + QString(c.detail).replace('\n', "\n    "));
    list_->setCurrentRow(0);
    Place(shown_.itemStart);
    list_->show();
    list_->raise();
}

void SettingsCompletion::Hide() {
    list_->hide();
    shown_ = CompletionList{};
}

// Under the settings box, starting where the item starts, inside the window.
void SettingsCompletion::Place(int itemStart) {
    QWidget* window = list_->parentWidget();
    // Width of the part typed so far, taken off the cursor's position to find where the item
    // starts.
    const int itemWidth =
        edit_->fontMetrics().horizontalAdvance(edit_->text().mid(itemStart, edit_->cursorPosition() - itemStart));
    const QPoint below = edit_->mapTo(
        window, QPoint(edit_->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() - itemWidth, edit_->height()));
    const int width = std::min({kListMaxWidth, edit_->width(), window->width()});
    int height = 2 * list_->frameWidth();
    for (int row = 0; row < list_->count() && row < kVisibleEntries; ++row)
        height += list_->sizeHintForRow(row);
    // The clamp needs an upper bound not below 0, hence the inner max.
    const int left = std::clamp(below.x(), 0, std::max(window->width() - width, 0));
    list_->setGeometry(left, below.y(), width, height);
}

bool SettingsCompletion::Accept(int row) {
    if (row < 0 || row >= int(shown_.entries.size()))
        return false;
    // A copy, because inserting can move the cursor, and the Refresh that follows from that signal
    // replaces shown_.
    const QString insert = shown_.entries[std::size_t(row)].insert;
    if (insert.isEmpty())
        return false;
    // Selects from the item's start to the cursor, so the insert replaces only that and keeps what
    // follows the cursor.
    edit_->setSelection(shown_.itemStart, edit_->cursorPosition() - shown_.itemStart);
    edit_->insert(insert);
    Refresh();
    return true;
}

void SettingsCompletion::MoveSelection(int step) {
    // Adding the row count keeps the remainder from going negative: with 5 rows, up from row 0
    // gives (0 - 1 + 5) % 5 = 4, the last.
    const int rows = list_->count();
    if (rows > 0)
        list_->setCurrentRow((list_->currentRow() + step + rows) % rows);
}

bool SettingsCompletion::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        Hide();
        return false;
    }
    if (event->type() != QEvent::KeyPress || !list_->isVisible())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // With one of these modifiers held the key goes on to the box, so Shift with an arrow does not
    // move the selection in the list.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Tab:
        // When the entry has nothing to insert this returns false and Tab keeps its usual effect.
        return Accept(list_->currentRow());
    case Qt::Key_Up:
        MoveSelection(-1);
        return true;
    case Qt::Key_Down:
        MoveSelection(+1);
        return true;
    default:
        return false;
    }
}
