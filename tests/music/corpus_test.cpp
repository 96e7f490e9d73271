// Placeholder while the corpus comparison is written.
