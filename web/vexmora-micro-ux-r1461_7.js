/* Small interaction refinements of the screens; their content arrives with those screens. Loaded by the presentation chain. */
