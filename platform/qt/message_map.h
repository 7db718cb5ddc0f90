// message_map.h — message tables: one row per message or command, one handler per row.
//
//   DECLARE_MESSAGE_MAP()                 in a class: its table and GetMessageMap override
//   BEGIN_MESSAGE_MAP(Class, Base)        opens the table; unmatched messages go to Base's
//   ON_WM_SIZE(), ON_WM_GETMINMAXINFO(), ON_WM_DESTROY()     the handler of that name
//   ON_COMMAND(id, handler)               WM_COMMAND from a menu, key or button id
//   ON_BN_CLICKED(id, handler)            a push button was clicked
//   ON_EN_CHANGE(id, handler)             an edit control's text changed
//   END_MESSAGE_MAP()                     closes the table
//
// A row keeps the handler as a member pointer of its message's signature, so a row can
// only be written with a handler whose parameters match its message.
#pragma once

#include "platform/qt/win_defs.h"

namespace platform {

class CCmdTarget;

using VoidHandlerFn = void();
using SizeHandlerFn = void(UINT type, int cx, int cy);
using MinMaxHandlerFn = void(MINMAXINFO* info);

template <typename F, typename C>
using MemberFn = F C::*;

enum class HandlerSig {
    End,
    Void,        // void ()
    SizeEvent,   // void (UINT type, int cx, int cy)
    MinMaxInfo,  // void (MINMAXINFO*)
};

// The handler of a row, by signature; the row's HandlerSig says which member is set.
union AfxHandler {
    MemberFn<VoidHandlerFn, CCmdTarget> onVoid;
    MemberFn<SizeHandlerFn, CCmdTarget> onSize;
    MemberFn<MinMaxHandlerFn, CCmdTarget> onMinMax;
};

struct MessageMapEntry {
    UINT message;  // 0 ends the table
    UINT code;     // notification code, for WM_COMMAND
    UINT id;       // control or command id, for WM_COMMAND
    HandlerSig sig;
    AfxHandler handler;
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
};

}  // namespace platform

#define DECLARE_MESSAGE_MAP()                                 \
protected:                                                    \
    static const ::platform::MessageMap* GetThisMessageMap(); \
                                                              \
public:                                                       \
    const ::platform::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                    \
    const ::platform::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const ::platform::MessageMap* theClass::GetThisMessageMap() {                                 \
        using ThisClass = theClass;                                                               \
        using TheBaseClass = baseClass;                                                           \
        static const ::platform::MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                                  \
    {                                                                                      \
        0, 0, 0, ::platform::HandlerSig::End, { .onVoid = nullptr }                        \
    }                                                                                      \
    }                                                                                      \
    ;                                                                                      \
    static const ::platform::MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                                           \
    }

// The handler is first named as a member of the class writing the table (so a wrong
// signature does not compile), then widened to the common base for storage.
#define TAMBLIN_MSG_HANDLER(member, F, fn)                                                  \
    {                                                                                       \
        .member = static_cast<::platform::MemberFn<::platform::F, ::platform::CCmdTarget>>( \
            static_cast<::platform::MemberFn<::platform::F, ThisClass>>(fn))                \
    }

#define ON_COMMAND(id, fn) \
    {::platform::WM_COMMAND, 0, (id), ::platform::HandlerSig::Void, TAMBLIN_MSG_HANDLER(onVoid, VoidHandlerFn, fn)},

#define ON_BN_CLICKED(id, fn)                                                            \
    {::platform::WM_COMMAND, ::platform::BN_CLICKED, (id), ::platform::HandlerSig::Void, \
     TAMBLIN_MSG_HANDLER(onVoid, VoidHandlerFn, fn)},

#define ON_EN_CHANGE(id, fn)                                                            \
    {::platform::WM_COMMAND, ::platform::EN_CHANGE, (id), ::platform::HandlerSig::Void, \
     TAMBLIN_MSG_HANDLER(onVoid, VoidHandlerFn, fn)},

#define ON_WM_SIZE()                                               \
    {::platform::WM_SIZE, 0, 0, ::platform::HandlerSig::SizeEvent, \
     TAMBLIN_MSG_HANDLER(onSize, SizeHandlerFn, &ThisClass::OnSize)},

#define ON_WM_GETMINMAXINFO()                                                \
    {::platform::WM_GETMINMAXINFO, 0, 0, ::platform::HandlerSig::MinMaxInfo, \
     TAMBLIN_MSG_HANDLER(onMinMax, MinMaxHandlerFn, &ThisClass::OnGetMinMaxInfo)},

#define ON_WM_DESTROY()                                          \
    {::platform::WM_DESTROY, 0, 0, ::platform::HandlerSig::Void, \
     TAMBLIN_MSG_HANDLER(onVoid, VoidHandlerFn, &ThisClass::OnDestroy)},
