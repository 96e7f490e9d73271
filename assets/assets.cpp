// The embedded data is generated at build time; see the *.cmake files here.
