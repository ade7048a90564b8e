// Platform layer of mirl (window, audio, profile, threads, libraries).
