/* Home and library presentation of the preparation screens; their content arrives with the home and library screens. Loaded by the post-boot presentation chain. */
