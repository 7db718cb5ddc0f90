// cmd_target.h — the roots of the framework's classes.
//
//   CObject                     the common base: virtual destructor and run-time class
//   CRuntimeClass               a class's name and base, for IsKindOf
//   DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC   give a class its CRuntimeClass
//   CCmdTarget                  owns a message table and routes commands through it
//     OnCmdMsg(id, code)        runs the table's handler for a command; false if it has none
//     FindMessageEntry(...)     walks the table of the class and of its bases
#pragma once

#include "platform/qt/message_map.h"

#define RUNTIME_CLASS(theClass) (&theClass::runtimeClass)

#define DECLARE_DYNAMIC(theClass)                        \
public:                                                  \
    static const ::platform::CRuntimeClass runtimeClass; \
    const ::platform::CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(theClass, baseClass)                                                      \
    const ::platform::CRuntimeClass theClass::runtimeClass = {#theClass, RUNTIME_CLASS(baseClass)}; \
    const ::platform::CRuntimeClass* theClass::GetRuntimeClass() const { return &runtimeClass; }

namespace platform {

struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;

    bool IsDerivedFrom(const CRuntimeClass* base) const {
        for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
            if (c == base)
                return true;
        return false;
    }
};

class CObject {
public:
    virtual const CRuntimeClass* GetRuntimeClass() const { return &runtimeClass; }
    virtual ~CObject() = default;
    bool IsKindOf(const CRuntimeClass* c) const { return GetRuntimeClass()->IsDerivedFrom(c); }

    static const CRuntimeClass runtimeClass;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)

public:
    virtual BOOL OnCmdMsg(UINT id, UINT code);
    virtual const MessageMap* GetMessageMap() const;

protected:
    static const MessageMap* GetThisMessageMap();
    const MessageMapEntry* FindMessageEntry(UINT message, UINT code, UINT id) const;
    void CallVoidHandler(const MessageMapEntry& entry);
};

}  // namespace platform
