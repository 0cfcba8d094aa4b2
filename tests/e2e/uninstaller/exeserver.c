/* An ActiveX EXE of the uninstaller test: with "/UNREGSERVER" it records in HKEY_CURRENT_USER
   that it ran. */
#include <string.h>
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    HKEY key;
    (void)instance;
    (void)previous;
    (void)show;
    if (!strstr(commandLine, "/UNREGSERVER"))
        return 1;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\BrackwenUninstallTest", 0, NULL, 0,
                        KEY_WRITE, NULL, &key, NULL) != ERROR_SUCCESS)
        return 1;
    RegSetValueExW(key, L"ExeUnregistered", 0, REG_SZ, (const BYTE*)L"1", 4);
    RegCloseKey(key);
    return 0;
}
