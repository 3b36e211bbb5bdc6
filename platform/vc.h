// The virtual-folder backend of the device file access: a local folder stands in for a
// device.  Its connection context is the virtual-folder window, seen here only through
// the VC_CONTEXT interface below.
//
// The file and search functions take the context first and otherwise do exactly what the
// local file system does (hal.h with a null connection); they ignore the context.
#pragma once
#include <cstdio>
#include "hal_types.h"
#include "osal.h"

// What the device file access needs of the virtual-folder window.
//   - It keeps the callbacks that VCMobileDeviceRegisterCallBack hands over.
//   - It can be told to close: VCEndConnection calls VCClose(), which the window implements
//     by closing itself (its reject()).
//   - Whenever it closes (told to, or closed by the user), it first calls VCDisconnected(),
//     which runs the stored disconnect callback at most once per registration.  A close that
//     re-enters (the callback ends the connection, which closes the window again) therefore
//     runs nothing a second time.
// The connect callback is kept but never called.
class VC_CONTEXT {
public:
    virtual ~VC_CONTEXT();

    // Closes the window; its closing calls VCDisconnected() first.
    virtual void VCClose() = 0;

    // Stores the callbacks and their argument (and arms the disconnect callback again).
    virtual void VCRegisterCallBack(HAL_CALLBACK connect, HAL_CALLBACK disconnect, long long argument);

    // Runs the stored disconnect callback once, if one is stored and has not yet run.
    void VCDisconnected();

    HAL_CALLBACK VCConnectCallBack() const { return m_pConnect; }

protected:
    HAL_CALLBACK m_pConnect = nullptr;
    HAL_CALLBACK m_pDisconnect = nullptr;
    long long m_nArgument = 0;
    bool m_bDisconnectArmed = false;
};

// False only for a null context.
bool VCMobileDeviceRegisterCallBack(VC_CONTEXT* context, HAL_CALLBACK connect,
                                    HAL_CALLBACK disconnect, long long argument);
// Tells the window to close (nothing for null).
void VCEndConnection(VC_CONTEXT* context);

FILE* VCCreateFile(VC_CONTEXT* context, bool write, bool create, const char* path);
u32 VCReadFile(VC_CONTEXT* context, void* buffer, unsigned size, unsigned count, FILE* file);
u32 VCWriteFile(VC_CONTEXT* context, const void* buffer, unsigned size, unsigned count, FILE* file);
bool VCCloseFile(VC_CONTEXT* context, FILE* file);
long long VCGetFileSize(VC_CONTEXT* context, FILE* file);
bool VCSetFileTime(VC_CONTEXT* context, FILE* file, const OSAL_FILETIME* time);

// The search handle is the local search handle of the OS layer.
void* VCFindFirstFile(VC_CONTEXT* context, const char* pattern);
bool VCFindNextFile(VC_CONTEXT* context, void* search);
char* VCFoundFileName(VC_CONTEXT* context, void* search);
u64 VCFoundFileTime(VC_CONTEXT* context, void* search);
long long VCFoundFileSize(VC_CONTEXT* context, void* search);
bool VCFounFileIsDir(VC_CONTEXT* context, void* search);
void VCFindClose(VC_CONTEXT* context, void* search);
