/* Set collection and set detail decorations; their content arrives with the saved-sets screens. Loaded by the presentation chain. */
