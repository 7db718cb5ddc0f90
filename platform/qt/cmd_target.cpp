// cmd_target.cpp — walking message tables and routing commands.
#include "platform/qt/cmd_target.h"

namespace platform {

// Finds the handler for a message by walking linked tables from the object's own class up to its
// bases, and runs it for commands. CObject's null base ends the class chain in the same way as the
// root table's null base ends the table walk.
const CRuntimeClass CObject::runtimeClass = {"CObject", nullptr};

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const MessageMap* CCmdTarget::GetThisMessageMap() {
    // The End entry is what stops the scan, as no table stores a length.
    static const MessageMapEntry entries[] = {{0, 0, 0, HandlerSig::End, {.onVoid = nullptr}}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const MessageMapEntry* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
    // GetMessageMap is virtual, so the walk starts at the most derived table and a derived entry
    // wins over a base entry for the same command.
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* e = map->entries; e->sig != HandlerSig::End; ++e) {
            if (e->message != message)
                continue;
            // Only WM_COMMAND entries are told apart by code and id; other messages match on the
            // message alone.
            if (message == WM_COMMAND && (e->code != code || e->id != id))
                continue;
            return e;
        }
    }
    return nullptr;
}

// Reads onVoid without checking the entry's sig, so the entry must hold a handler of that kind.
void CCmdTarget::CallVoidHandler(const MessageMapEntry& entry) { (this->*entry.handler.onVoid)(); }

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code) {
    const MessageMapEntry* entry = FindMessageEntry(WM_COMMAND, code, id);
    if (!entry)
        return FALSE;
    CallVoidHandler(*entry);
    return TRUE;
}

}  // namespace platform
