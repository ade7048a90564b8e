// Carries the folder libraries' shared precompiled header.
