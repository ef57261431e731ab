/* Set folders menu; its content arrives with the set folders screen. Loaded last by the presentation chain. */
