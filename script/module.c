/* The plug-in file is the whole-archive link of the plug-in library; this unit only gives it a source. */
