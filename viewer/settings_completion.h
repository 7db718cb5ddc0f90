// settings_completion.h — completion of property names and choice values in the settings box.
//
//   CompletionsAt(text, cursor, properties)    what completes the item before the cursor
//   SettingsCompletion(edit, parent, properties)   the list under the settings box
//
// The item is the text between the last blank, tab or ';' before the cursor and the cursor.
// Before an '=' it is completed as a property name (a prefix, in any letter case); after
// it, as one of that property's choices. Every entry shows the property's kind, range,
// default and help. For a property without choices the list holds that property's line
// alone, as help, which Tab does not take.
//
// The list opens as the user types (not when a program sets the text) and closes when the
// box loses the focus. Tab takes the selected entry (a name with its '=', so the value can
// follow), Up and Down move the selection, a click takes an entry. Enter is left alone: it
// still ends the viewer. The list takes neither the focus nor the keyboard. With no
// properties (the engine could not list them) nothing is ever offered.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "bridge/properties.h"

class QLineEdit;
class QListWidget;

struct Completion {
    QString insert;  // replaces the item; empty for a line of help
    QString title;   // the name or the choice offered
    QString detail;  // kind, range and default, then the help on a line of its own
};

struct CompletionList {
    int itemStart = 0;  // where the item being completed begins
    std::vector<Completion> entries;
};

CompletionList CompletionsAt(const QString& text, int cursor, const std::vector<quill::PropertyInfo>& properties);

// The list widget's object name, for finding it among the window's children.
constexpr char kCompletionListName[] = "settingsCompletion";

class SettingsCompletion : public QObject {
public:
    SettingsCompletion(QLineEdit* edit, QWidget* parent, std::vector<quill::PropertyInfo> properties);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    void Hide();
    bool Accept(int row);
    void MoveSelection(int step);
    void Place(int itemStart);

    QLineEdit* edit_;
    QListWidget* list_;
    std::vector<quill::PropertyInfo> properties_;
    CompletionList shown_;
};
