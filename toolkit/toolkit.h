// toolkit.h — attaching and detaching the toolkit (counted).
#pragma once

int Toolkit_Attach();
int Toolkit_Detach();
int Toolkit_AttachCount();
