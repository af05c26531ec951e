// The unit that makes the shared precompiled header (cmake/LintelBuildSpeed.cmake).
