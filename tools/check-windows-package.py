#!/usr/bin/python3
"""Reads the version resource and the manifest back from the built .exe
(with Debian's python3-pefile) and checks the ZIP's listing (the .exe, its
README and LICENSE.txt, whose text tools/check-license.sh checks) and its
README, the user's part of README.md:
what Windows shows in the file's Properties, that it never asks for
elevation, and that the README and the license open as UTF-8 text (each
begins with the byte order mark, which old Notepads need). Also checks the hardening:
ASLR (with high entropy for the 64-bit .exe) and DEP, no debug info, the
stack protector's and the fortified calls' failure texts linked in, and,
with SOURCE_DATE_EPOCH set, that time stamp as the link time. The 32-bit
.exe (in the win32 ZIP, the 64-bit one in the win64 ZIP) must be a console
program that Windows XP starts. Every function either imports must be one
of those listed below, each of which Windows XP has.
Usage: check-windows-package.py EXE ZIP VERSION README.md"""

import os
import re
import sys
import zipfile

# Begins each text of the ZIP, so that the Notepad of Windows XP and 7 reads
# it as UTF-8.
UTF8_BOM = b"\xef\xbb\xbf"

try:
    import pefile
except ImportError:
    sys.exit(f"{sys.argv[0]} needs pefile (Debian: python3-pefile)")

# What the .exe may import, by DLL: the functions the tool, the C runtime's
# start-up code and the stack protector call, each exported by that DLL in
# 32-bit Windows XP as first released and in every Windows since. A function
# not listed fails the check: whoever brings it in first makes sure that
# Windows XP has it, and adds it here.
XP_IMPORTS = {
    # The stack protector's random guard value.
    "advapi32.dll": {"CryptAcquireContextA", "CryptGenRandom", "CryptReleaseContext"},
    "kernel32.dll": {
        "CloseHandle", "CreateProcessW", "DeleteCriticalSection", "EnterCriticalSection",
        "FreeLibrary", "GetConsoleCP", "GetConsoleMode", "GetFileType", "GetLastError",
        "GetModuleHandleA", "GetProcAddress", "GetStartupInfoA", "GetStdHandle",
        "GetSystemDirectoryW", "InitializeCriticalSection", "LeaveCriticalSection",
        "LoadLibraryA", "MultiByteToWideChar", "SetUnhandledExceptionFilter", "Sleep",
        "TlsGetValue", "VirtualProtect", "VirtualQuery", "WaitForSingleObject",
    },
    "msvcrt.dll": {
        "__getmainargs", "__initenv", "__p__acmdln", "__p__commode", "__p__fmode",
        "__set_app_type", "__setusermatherr", "_acmdln", "_amsg_exit", "_cexit", "_close",
        "_commode", "_exit", "_fileno", "_fmode", "_get_osfhandle", "_initterm", "_iob",
        "_onexit", "_open", "_wfopen", "_write", "abort", "calloc", "exit", "fclose", "fflush",
        "fprintf", "fputs", "fread", "free", "freopen", "fseek", "fwrite", "getchar", "malloc",
        "memcpy", "putchar", "signal", "strlen", "strncmp", "ungetc", "vfprintf",
    },
}
# The 64-bit start-up code's own: exception dispatch as x64 does it, and the
# C runtime's streams through a function; both in 64-bit Windows from its
# first release (Windows XP x64 Edition).
X64_IMPORTS = {"kernel32.dll": {"__C_specific_handler"}, "msvcrt.dll": {"__iob_func"}}

exe_path, zip_path, version, readme_path = sys.argv[1:5]
problems = []

exe = pefile.PE(exe_path)
is_64_bit = exe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]
if not is_64_bit and exe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]:
    problems.append(f"it is for machine {exe.FILE_HEADER.Machine:#x}, neither x86 nor x64")
if exe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"]:
    problems.append(f"its subsystem is {exe.OPTIONAL_HEADER.Subsystem}, not the console's")
if not is_64_bit:
    header = exe.OPTIONAL_HEADER
    for what, major, minor in [
        ("Windows", header.MajorOperatingSystemVersion, header.MinorOperatingSystemVersion),
        ("console subsystem", header.MajorSubsystemVersion, header.MinorSubsystemVersion),
    ]:
        if (major, minor) > (5, 1):
            problems.append(f"it asks for {what} {major}.{minor:02}, newer than XP's 5.01")
strings = {}
for info in getattr(exe, "FileInfo", []):
    for block in info:
        for table in getattr(block, "StringTable", []):
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
expected = {
    "FileVersion": version,
    "ProductVersion": version,
    "ProductName": "Map Data Tool",
    "OriginalFilename": "map-data-tool.exe",
    "InternalName": "map-data-tool",
}
for name, value in expected.items():
    if strings.get(name) != value:
        problems.append(f"{name} is {strings.get(name)!r}, not {value!r}")
if not strings.get("FileDescription"):
    problems.append("no FileDescription")
fixed = exe.VS_FIXEDFILEINFO[0] if getattr(exe, "VS_FIXEDFILEINFO", None) else None
numbers = [int(part) for part in version.split(".")] + [0]
packed = ((numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3])
if fixed is None or (fixed.FileVersionMS, fixed.FileVersionLS) != packed:
    problems.append("the binary file version is not " + ".".join(map(str, numbers)))
if fixed is None or (fixed.ProductVersionMS, fixed.ProductVersionLS) != packed:
    problems.append("the binary product version is not " + ".".join(map(str, numbers)))

characteristics = exe.OPTIONAL_HEADER.DllCharacteristics
flags = [name for name in ("DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT")
         if characteristics & pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_" + name]]
# High entropy needs a 64-bit address space.
for name in ["DYNAMIC_BASE", "NX_COMPAT"] + (["HIGH_ENTROPY_VA"] if is_64_bit else []):
    if name not in flags:
        problems.append(f"{name} is not set")
# ASLR moves an image only where its relocations say how.
if not exe.OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]].Size:
    problems.append("it has no relocations, so ASLR cannot move it")
sections = [section.Name.rstrip(b"\0").decode() for section in exe.sections]
debug_sections = [name for name in sections if name.startswith((".debug", ".zdebug"))]
if debug_sections or hasattr(exe, "DIRECTORY_ENTRY_DEBUG"):
    problems.append(f"debug info is left: {debug_sections or 'a debug directory'}")
with open(exe_path, "rb") as binary:
    image = binary.read()
for text, guard in [(b"*** stack smashing detected ***", "stack protector"),
                    (b"*** buffer overflow detected ***", "fortified calls")]:
    if text not in image:
        problems.append(f"no {guard}: {text.decode()!r} is not in it")
link_time = exe.FILE_HEADER.TimeDateStamp
if "SOURCE_DATE_EPOCH" in os.environ and link_time != int(os.environ["SOURCE_DATE_EPOCH"]):
    problems.append(f"the link time is {link_time}, not SOURCE_DATE_EPOCH")
allowed = {dll: functions | (X64_IMPORTS.get(dll, set()) if is_64_bit else set())
           for dll, functions in XP_IMPORTS.items()}
dlls = sorted(entry.dll.decode() for entry in getattr(exe, "DIRECTORY_ENTRY_IMPORT", []))
for entry in getattr(exe, "DIRECTORY_ENTRY_IMPORT", []):
    dll = entry.dll.decode()
    functions = [i.name.decode() if i.name else f"#{i.ordinal}" for i in entry.imports]
    print(f"{exe_path} imports from {dll}: {' '.join(functions)}")
    if dll.lower() not in allowed:
        problems.append(f"it needs {dll}, which is not one of Windows XP's DLLs listed here")
        continue
    unknown = [function for function in functions if function not in allowed[dll.lower()]]
    if unknown:
        problems.append(f"it imports from {dll} {' '.join(unknown)}, not listed as in Windows XP")
print(f"{exe_path}: {len(image)} bytes, {' '.join(flags)}, sections {' '.join(sections)}, "
      f"link time {link_time}, needs {' '.join(dlls)}")

manifest = None
resources = getattr(exe, "DIRECTORY_ENTRY_RESOURCE", None)
for kind in resources.entries if resources else []:
    if kind.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]:
        entry = kind.directory.entries[0].directory.entries[0].data.struct
        manifest = exe.get_data(entry.OffsetToData, entry.Size).decode("utf-8")
if manifest is None:
    problems.append("no manifest")
else:
    if not re.search(r'requestedExecutionLevel\s+level="asInvoker"', manifest):
        problems.append("the manifest does not ask to run as the invoker")
    for windows, guid in [
        ("7", "35138b9a-5d96-4fbd-8e2d-a2440225f93a"),
        ("8", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38"),
        ("8.1", "1f676c76-80e1-4239-95bb-83d0f6d0da78"),
        ("10 and 11", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"),
    ]:
        if guid not in manifest.lower():
            problems.append(f"the manifest does not name Windows {windows}")
    if "activeCodePage" in manifest:
        problems.append("the manifest sets a code page")

folder = f"map-data-tool-{version}-{'win64' if is_64_bit else 'win32'}/"
with zipfile.ZipFile(zip_path) as package:
    names = sorted(package.namelist())
    expected = ["GUIDE.txt", "LICENSE.txt", "README.txt", "map-data-tool.exe"]
    if names != [folder + name for name in expected]:
        problems.append(f"the ZIP holds {names}")
    else:
        readme = package.read(folder + "README.txt")
        with open(readme_path, "rb") as source:
            text = source.read()
        # The user's part: every line before the section on building.
        users, building, _ = text.partition(b"\n## Building from source\n")
        if not building:
            problems.append("README.md has no section on building from source")
        elif not readme.startswith(UTF8_BOM):
            problems.append("README.txt lacks the UTF-8 byte order mark at its start, without "
                            "which old Notepads read it as ANSI")
        elif readme != UTF8_BOM + (users.rstrip(b"\n") + b"\n").replace(b"\n", b"\r\n"):
            problems.append("README.txt is not the user's part of README.md with CR LF line ends")
        with open(os.path.join(os.path.dirname(readme_path), "GUIDE.md"), "rb") as source:
            guide = source.read()
        if package.read(folder + "GUIDE.txt") != UTF8_BOM + guide.replace(b"\n", b"\r\n"):
            problems.append("GUIDE.txt is not GUIDE.md with CR LF line ends and the UTF-8 byte "
                            "order mark")
        if not package.read(folder + "LICENSE.txt").startswith(UTF8_BOM):
            problems.append("LICENSE.txt lacks the UTF-8 byte order mark at its start, without "
                            "which old Notepads read it as ANSI")

for problem in problems:
    print(f"{exe_path}: {problem}", file=sys.stderr)
if problems:
    sys.exit(1)
oldest = "64-bit Windows" if is_64_bit else "Windows XP"
print(f"{exe_path}: version {version}, runs as the invoker, imports only what {oldest} has;"
      " ZIP as it should be")
