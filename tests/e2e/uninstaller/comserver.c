/* An ActiveX DLL of the uninstaller test: DllUnregisterServer records in HKEY_CURRENT_USER that it
   ran. */
#include <windows.h>

__declspec(dllexport) HRESULT __stdcall DllUnregisterServer(void) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\BrackwenUninstallTest", 0, NULL, 0,
                        KEY_WRITE, NULL, &key, NULL) != ERROR_SUCCESS)
        return E_FAIL;
    RegSetValueExW(key, L"DllUnregistered", 0, REG_SZ, (const BYTE*)L"1", 4);
    RegCloseKey(key);
    return S_OK;
}
