
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/platform/linux/AtspiAccessibility.cpp" "platform/CMakeFiles/platform_linux.dir/linux/AtspiAccessibility.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/AtspiAccessibility.cpp.o.d"
  "/work/main/platform/linux/AutostartLoginItem.cpp" "platform/CMakeFiles/platform_linux.dir/linux/AutostartLoginItem.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/AutostartLoginItem.cpp.o.d"
  "/work/main/platform/linux/CompositorDesktop.cpp" "platform/CMakeFiles/platform_linux.dir/linux/CompositorDesktop.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/CompositorDesktop.cpp.o.d"
  "/work/main/platform/linux/CurlHttpClient.cpp" "platform/CMakeFiles/platform_linux.dir/linux/CurlHttpClient.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/CurlHttpClient.cpp.o.d"
  "/work/main/platform/linux/DBusFileManager.cpp" "platform/CMakeFiles/platform_linux.dir/linux/DBusFileManager.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/DBusFileManager.cpp.o.d"
  "/work/main/platform/linux/DBusNotificationCenter.cpp" "platform/CMakeFiles/platform_linux.dir/linux/DBusNotificationCenter.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/DBusNotificationCenter.cpp.o.d"
  "/work/main/platform/linux/DBusSignal.cpp" "platform/CMakeFiles/platform_linux.dir/linux/DBusSignal.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/DBusSignal.cpp.o.d"
  "/work/main/platform/linux/DBusSystemEvents.cpp" "platform/CMakeFiles/platform_linux.dir/linux/DBusSystemEvents.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/DBusSystemEvents.cpp.o.d"
  "/work/main/platform/linux/DesktopAppCatalogue.cpp" "platform/CMakeFiles/platform_linux.dir/linux/DesktopAppCatalogue.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/DesktopAppCatalogue.cpp.o.d"
  "/work/main/platform/linux/DesktopEntries.cpp" "platform/CMakeFiles/platform_linux.dir/linux/DesktopEntries.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/DesktopEntries.cpp.o.d"
  "/work/main/platform/linux/DesktopEntryFile.cpp" "platform/CMakeFiles/platform_linux.dir/linux/DesktopEntryFile.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/DesktopEntryFile.cpp.o.d"
  "/work/main/platform/linux/DesktopSettingsPanel.cpp" "platform/CMakeFiles/platform_linux.dir/linux/DesktopSettingsPanel.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/DesktopSettingsPanel.cpp.o.d"
  "/work/main/platform/linux/ExecLine.cpp" "platform/CMakeFiles/platform_linux.dir/linux/ExecLine.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/ExecLine.cpp.o.d"
  "/work/main/platform/linux/IpcSocket.cpp" "platform/CMakeFiles/platform_linux.dir/linux/IpcSocket.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/IpcSocket.cpp.o.d"
  "/work/main/platform/linux/JsonUserDefaults.cpp" "platform/CMakeFiles/platform_linux.dir/linux/JsonUserDefaults.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/JsonUserDefaults.cpp.o.d"
  "/work/main/platform/linux/LinuxClocks.cpp" "platform/CMakeFiles/platform_linux.dir/linux/LinuxClocks.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/LinuxClocks.cpp.o.d"
  "/work/main/platform/linux/LinuxFiles.cpp" "platform/CMakeFiles/platform_linux.dir/linux/LinuxFiles.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/LinuxFiles.cpp.o.d"
  "/work/main/platform/linux/LinuxPlatform.cpp" "platform/CMakeFiles/platform_linux.dir/linux/LinuxPlatform.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/LinuxPlatform.cpp.o.d"
  "/work/main/platform/linux/LinuxSystemEvents.cpp" "platform/CMakeFiles/platform_linux.dir/linux/LinuxSystemEvents.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/LinuxSystemEvents.cpp.o.d"
  "/work/main/platform/linux/LocalSocketInstance.cpp" "platform/CMakeFiles/platform_linux.dir/linux/LocalSocketInstance.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/LocalSocketInstance.cpp.o.d"
  "/work/main/platform/linux/LogindPowerAssertions.cpp" "platform/CMakeFiles/platform_linux.dir/linux/LogindPowerAssertions.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/LogindPowerAssertions.cpp.o.d"
  "/work/main/platform/linux/ProcTable.cpp" "platform/CMakeFiles/platform_linux.dir/linux/ProcTable.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/ProcTable.cpp.o.d"
  "/work/main/platform/linux/QtRunLoop.cpp" "platform/CMakeFiles/platform_linux.dir/linux/QtRunLoop.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/QtRunLoop.cpp.o.d"
  "/work/main/platform/linux/SchemeHandler.cpp" "platform/CMakeFiles/platform_linux.dir/linux/SchemeHandler.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/SchemeHandler.cpp.o.d"
  "/work/main/platform/linux/SecretKeychain.cpp" "platform/CMakeFiles/platform_linux.dir/linux/SecretKeychain.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/SecretKeychain.cpp.o.d"
  "/work/main/platform/linux/SessionIdle.cpp" "platform/CMakeFiles/platform_linux.dir/linux/SessionIdle.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/SessionIdle.cpp.o.d"
  "/work/main/platform/linux/SessionProbe.cpp" "platform/CMakeFiles/platform_linux.dir/linux/SessionProbe.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/SessionProbe.cpp.o.d"
  "/work/main/platform/linux/SignalPipe.cpp" "platform/CMakeFiles/platform_linux.dir/linux/SignalPipe.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/SignalPipe.cpp.o.d"
  "/work/main/platform/linux/StderrLogger.cpp" "platform/CMakeFiles/platform_linux.dir/linux/StderrLogger.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/StderrLogger.cpp.o.d"
  "/work/main/platform/linux/ThreadQueues.cpp" "platform/CMakeFiles/platform_linux.dir/linux/ThreadQueues.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/ThreadQueues.cpp.o.d"
  "/work/main/platform/linux/Unavailable.cpp" "platform/CMakeFiles/platform_linux.dir/linux/Unavailable.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/Unavailable.cpp.o.d"
  "/work/main/platform/linux/WatchdogAgent.cpp" "platform/CMakeFiles/platform_linux.dir/linux/WatchdogAgent.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/WatchdogAgent.cpp.o.d"
  "/work/main/platform/linux/X11Connection.cpp" "platform/CMakeFiles/platform_linux.dir/linux/X11Connection.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/X11Connection.cpp.o.d"
  "/work/main/platform/linux/X11Desktop.cpp" "platform/CMakeFiles/platform_linux.dir/linux/X11Desktop.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/X11Desktop.cpp.o.d"
  "/work/main/platform/linux/X11InputIdle.cpp" "platform/CMakeFiles/platform_linux.dir/linux/X11InputIdle.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/X11InputIdle.cpp.o.d"
  "/work/main/platform/linux/X11WindowServer.cpp" "platform/CMakeFiles/platform_linux.dir/linux/X11WindowServer.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/X11WindowServer.cpp.o.d"
  "/work/main/platform/linux/X11Workspace.cpp" "platform/CMakeFiles/platform_linux.dir/linux/X11Workspace.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/X11Workspace.cpp.o.d"
  "/work/main/platform/linux/XTestKeys.cpp" "platform/CMakeFiles/platform_linux.dir/linux/XTestKeys.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/XTestKeys.cpp.o.d"
  "/work/main/platform/linux/gnome/GnomeShellDesktop.cpp" "platform/CMakeFiles/platform_linux.dir/linux/gnome/GnomeShellDesktop.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/gnome/GnomeShellDesktop.cpp.o.d"
  "/work/main/platform/linux/gnome/GnomeShellExtension.cpp" "platform/CMakeFiles/platform_linux.dir/linux/gnome/GnomeShellExtension.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/gnome/GnomeShellExtension.cpp.o.d"
  "/work/main/platform/linux/hyprland/HyprlandDesktop.cpp" "platform/CMakeFiles/platform_linux.dir/linux/hyprland/HyprlandDesktop.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/hyprland/HyprlandDesktop.cpp.o.d"
  "/work/main/platform/linux/kwin/KWinDesktop.cpp" "platform/CMakeFiles/platform_linux.dir/linux/kwin/KWinDesktop.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/kwin/KWinDesktop.cpp.o.d"
  "/work/main/platform/linux/moc_DBusSignal.cpp" "platform/CMakeFiles/platform_linux.dir/linux/moc_DBusSignal.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/moc_DBusSignal.cpp.o.d"
  "/work/main/platform/linux/sway/SwayDesktop.cpp" "platform/CMakeFiles/platform_linux.dir/linux/sway/SwayDesktop.cpp.o" "gcc" "platform/CMakeFiles/platform_linux.dir/linux/sway/SwayDesktop.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/platform/CMakeFiles/platform.dir/DependInfo.cmake"
  "/work/main/posix/CMakeFiles/CorvePosix.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveKit.dir/DependInfo.cmake"
  "/work/main/kit/CMakeFiles/CorveFoundation.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
