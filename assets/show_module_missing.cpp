// Until the module is composed there is none: musicStart rejects an empty one.
extern const unsigned char showModule[] = {0};
extern const unsigned long showModuleSize = 0;
