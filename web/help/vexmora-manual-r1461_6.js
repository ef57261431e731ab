/* Help manual presenter; its content arrives with the manual. Loaded by the presentation chain. */
